// SPDX-License-Identifier: GPL-3.0-or-later
// cuchilla's entry point: the arguments, the choice of device (a real window, or the
// headless device driven by a key script), and the exit status.
//
//   0  the program ended by itself (menu choice 5) or its window was closed
//   1  a fatal run-time error (the message is also written to standard error), or a
//      failed write of --help or --version to standard output
//   2  bad arguments, an unreadable key script, or no display for the window
//   3  (headless) the key script ran out while the program waited for a key
//   4, 5, 130, 143  (headless) a file not written, memory exhausted, SIGINT, SIGTERM
//      (platform/headless/HeadlessRun.h)
#include <CLI/CLI.hpp>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/JournalList.h"
#include "app/Run.h"
#include "common/Version.h"
#include "journal/FileJournalCatalog.h"
#include "journal/JournalRun.h"
#include "platform/KeyScript.h"
#include "platform/headless/HeadlessDevice.h"
#include "platform/headless/HeadlessRun.h"
#include "platform/snapshot/ScreenCapture.h"
#ifdef CUCHILLA_WITH_SDL
#include "platform/sdl/Window.h"
#endif

namespace {

using namespace cuchilla;

// The help text, as GNU tools give it: usage, what the program does, every option and the
// exit statuses; helpText adds where to report bugs and, on the last line, where the guide
// is installed.
constexpr const char* kUsage =
    "Modo de empleo: cuchilla [--fullscreen] [--scale N] [--keys ARCHIVO]\n"
    "                         [--resume [ARCHIVO]]\n"
    "  o: cuchilla --headless --keys ARCHIVO --out CARPETA\n"
    "                         [--journal ARCHIVO | --resume ARCHIVO]\n"
    "  o: cuchilla --journals\n"
    "Reduce las lecturas de la prueba de Foucault de un espejo de telescopio.\n"
    "Sin opciones abre la ventana del programa.\n"
    "\n"
    "Opciones:\n"
    "      --fullscreen      abre la ventana a pantalla completa (F11 o Alt+Enter\n"
    "                        la alternan)\n"
    "      --scale N         amplía la pantalla N veces (entero de 1 a 16)\n"
    "      --headless        sin ventana ni sonido: toma las teclas de un guion\n"
    "                        y guarda las capturas y los tonos en una carpeta\n"
    "      --keys ARCHIVO    el guion de teclas: con --headless, todas las teclas\n"
    "                        ('-' es la entrada estándar); en la ventana, se teclea\n"
    "                        y después el teclado queda al operador\n"
    "      --out CARPETA     la carpeta de --headless para las capturas\n"
    "                        ({snap NOMBRE}) y tones.txt; se crea si falta\n"
    "      --resume [ARCHIVO]  reanuda el último diario (o ARCHIVO) donde quedó y\n"
    "                        lo continúa; con --headless, ARCHIVO es obligatorio\n"
    "      --journal ARCHIVO (--headless) guarda las teclas en ARCHIVO y el registro\n"
    "                        de la prueba en ARCHIVO.json\n"
    "      --journals        lista los diarios, el último primero, con su espejo y\n"
    "                        su 1/n\n"
    "  -h, --help            muestra esta ayuda y termina\n"
    "      --version         muestra la versión y termina\n"
    "\n"
    "Estado de salida:\n"
    "  0  el programa terminó (opción 5 del menú) o se cerró la ventana\n"
    "  1  error fatal durante la ejecución, o no se pudo escribir la salida\n"
    "     estándar\n"
    "  2  argumentos incorrectos, guion de teclas ilegible, carpeta de salida\n"
    "     en uso o sin pantalla para la ventana\n"
    "  3  (--headless) el guion se acabó mientras el programa esperaba una tecla\n"
    "  4  (--headless) no se pudo escribir un archivo de la carpeta de salida\n"
    "  5  (--headless) se agotó la memoria\n"
    "  130, 143  detenido por SIGINT o SIGTERM\n"
    "\n";
std::string helpText() {
  return std::string(kUsage) + "Informar de errores a: <" + kBugReportAddress + ">\n" +
         "Guía de uso completa: " + kGuidePath + "\n";
}

// The version text, as GNU tools give it: name and version, the copyright line, then the
// licence.
std::string versionText() {
  return std::string("cuchilla ") + kVersion + "\nCopyright (C) " + kCopyright + "\n" +
         "Licencia GPLv3+: GNU GPL versión 3 o posterior <https://gnu.org/licenses/gpl.html>.\n"
         "Esto es software libre: usted es libre de cambiarlo y redistribuirlo.\n"
         "No hay NINGUNA GARANTÍA, hasta donde permite la ley.\n";
}

struct Options {
  bool headless = false;
  bool fullscreen = false;
  int scale = 0;
  std::optional<std::string> keys;
  std::optional<std::string> out;
  std::optional<std::string> journal;
  bool resume = false;
  std::optional<std::string> resumeFile;
  bool listJournals = false;
};

int usageError(const std::string& message) {
  std::cerr << "cuchilla: " << message << "\n"
            << "Pruebe 'cuchilla --help' para más información.\n";
  return 2;
}

// Writes text to standard output and makes sure it got there: a full disk or any other
// failed write is an error with a message on standard error and status 1, as GNU tools do.
int printAndExit(const std::string& text) {
  errno = 0;
  std::cout << text << std::flush;
  if (std::cout) return 0;
  const int error = errno;
  std::cerr << "cuchilla: error al escribir en la salida estándar";
  if (error != 0) std::cerr << ": " << std::strerror(error);
  std::cerr << '\n';
  return 1;
}

// Reads and parses a key script, with a clear message when it cannot.
std::optional<KeyScript> loadScript(const std::string& path) {
  const ScriptText read = readKeyScriptText(path);
  if (!read.text) {
    std::cerr << "cuchilla: " << read.error << '\n';
    return std::nullopt;
  }
  const std::optional<std::string>& text = read.text;
  KeyScriptResult parsed = parseKeyScript(*text);
  if (const auto* error = std::get_if<KeyScriptError>(&parsed)) {
    std::cerr << "cuchilla: guion de teclas " << path << ": " << error->message << '\n';
    return std::nullopt;
  }
  return std::move(std::get<KeyScript>(parsed));
}

// The exit status of a run that ended so.
int exitStatus(RunEnd end) {
  switch (end) {
    case RunEnd::Fatal:
      return 1;
    case RunEnd::ScriptOut:
      return 3;
    case RunEnd::Finished:
    case RunEnd::Closed:
    case RunEnd::Resume:  // the page's alone
      break;
  }
  return 0;
}

// The journal the options ask for (see JournalRun); nothing, after a message, when a journal
// to resume cannot be found.
std::optional<JournalPlan> planFor(const Options& options, bool window,
                                   std::optional<KeyScript> typed) {
  JournalRequest request;
  request.window = window;
  if (options.journal) request.journal = *options.journal;
  request.resume = options.resume;
  if (options.resumeFile) request.resumeFile = *options.resumeFile;
  request.typed = std::move(typed);
  try {
    return planJournal(std::move(request), std::chrono::system_clock::now(), std::cerr);
  } catch (const JournalUnreadable& error) {
    std::cerr << "cuchilla: " << error.what() << '\n';
    return std::nullopt;
  }
}

// Runs the program on the device with its journal.
int runJournaled(Device& device, JournalPlan plan) {
  try {
    JournalRun journal(device, std::move(plan), std::cerr);
    const int status = exitStatus(runOn(journal.device(), journal.reductionListener()));
    journal.reportReplayEnded();
    return status;
  } catch (const JournalUnreadable& error) {
    std::cerr << "cuchilla: " << error.what() << '\n';
    return 2;
  }
}

int runHeadless(const Options& options) {
  if (!options.keys || !options.out)
    return usageError("--headless necesita --keys ARCHIVO y --out CARPETA");
  if (options.resume && !options.resumeFile)
    return usageError("--headless --resume necesita el diario ARCHIVO");
  if (options.resume && options.journal)
    return usageError("--resume ARCHIVO ya continúa su diario: sin --journal");
  std::optional<JournalPlan> plan = planFor(options, false, std::nullopt);
  if (!plan) return 2;
  return cuchilla::runHeadless(*options.keys, *options.out, [&plan](Device& device) {
    return runJournaled(device, std::move(*plan));
  });
}

// For `--resume` without a file: whether the last journal has anything to resume. When its
// keys end the program, says so and names the journal to resume instead, if any.
bool lastJournalResumes() {
  const std::optional<std::filesystem::path> data = FileJournalCatalog::dataFolder();
  if (!data) return true;  // planJournal says why there is none
  FileJournalCatalog catalog(*data);
  const std::optional<std::string> last = catalog.last();
  if (!last) return true;
  const std::optional<std::string> unfinished = newestUnfinished(catalog);
  if (unfinished == last) return true;
  std::cerr << "cuchilla: el último diario, " << *last
            << ", termina con el fin del programa (opción 5): no queda nada que reanudar\n";
  if (unfinished) {
    std::cerr << "cuchilla: el diario más reciente sin terminar es " << *unfinished
              << "; se reanuda con: cuchilla --resume " << catalog.journalPath(*unfinished).string()
              << '\n';
  } else {
    std::cerr << "cuchilla: ningún diario de " << catalog.folder().string()
              << " queda sin terminar\n";
  }
  return false;
}

int runWindow(const Options& options) {
  if (options.resume && !options.resumeFile && !lastJournalResumes()) return 0;
#ifdef CUCHILLA_WITH_SDL
  // A journal, record or picture past the size limit (ulimit -f) would end the window by
  // SIGXFSZ, the test on screen lost with nothing said; ignored, the write fails with EFBIG
  // and is said as any failed write, and the window goes on.
  ::signal(SIGXFSZ, SIG_IGN);
  std::optional<KeyScript> typed;
  if (options.keys && !(typed = loadScript(*options.keys))) return 2;
  // The journal to resume is found before the window opens; a new one is made once it is open.
  std::optional<JournalPlan> plan;
  if (options.resume && !(plan = planFor(options, true, std::move(typed)))) return 2;
  std::string error;
  std::unique_ptr<Device> device = openWindow({options.fullscreen, options.scale}, error);
  if (!device) {
    std::cerr << "cuchilla: " << error << '\n';
    return 2;
  }
  if (!plan && !(plan = planFor(options, true, std::move(typed)))) return 2;
  ScreenCapture capture(*device, picturesFolder(), std::cerr);
  return runJournaled(capture, std::move(*plan));
#else
  (void)options;
  std::cerr << "cuchilla: esta versión no tiene ventana; use --headless\n";
  return 2;
#endif
}

// Reads the arguments into options. Returns the status to end with at once: 0 after --help
// or --version (1 when standard output cannot take them), 2 after a usage error, said.
std::optional<int> readArguments(int argc, char** argv, Options& options) {
  CLI::App app{"cuchilla"};
  app.set_help_flag();  // the help is kUsage's, as GNU tools give it
  app.allow_extras();   // said below, in the program's words
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  bool help = false;
  bool version = false;
  app.add_flag("-h,--help", help);
  app.add_flag("--version", version);
  app.add_flag("--headless", options.headless);
  app.add_flag("--fullscreen", options.fullscreen);
  app.add_flag("--journals", options.listJournals);
  // Every value is read as text, and may be left out, so that each option says in its own
  // words what it needs.
  struct Valued {
    const char* name;
    const char* needs;  // the usage error when the value is missing or wrong
    std::string value = {};
    CLI::Option* option = nullptr;
  };
  Valued valued[] = {
      {"--scale", "--scale necesita un entero de 1 a 16"},
      {"--keys", "--keys necesita un archivo"},
      {"--out", "--out necesita una carpeta"},
      {"--journal", "--journal necesita un archivo"},
      {"--resume", nullptr},  // its file may be left out
  };
  for (Valued& v : valued) v.option = app.add_option(v.name, v.value)->expected(0, 1);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return usageError(std::string("argumentos incorrectos: ") + error.what());
  }
  if (help) return printAndExit(helpText());
  if (version) return printAndExit(versionText());
  if (const std::vector<std::string> unknown = app.remaining(); !unknown.empty())
    return usageError("argumento desconocido: " + unknown.front());

  const auto given = [](const Valued& v) -> std::optional<std::string> {
    if (v.option->count() == 0) return std::nullopt;
    return v.value;
  };
  for (const Valued& v : valued) {
    if (v.needs && given(v) && v.value.empty()) return usageError(v.needs);
  }
  if (const std::optional<std::string> scale = given(valued[0])) {
    int value = 0;
    const auto [end, failed] = std::from_chars(scale->data(), scale->data() + scale->size(), value);
    if (failed != std::errc() || end != scale->data() + scale->size() || value < 1 || value > 16)
      return usageError(valued[0].needs);
    options.scale = value;
  }
  options.keys = given(valued[1]);
  options.out = given(valued[2]);
  options.journal = given(valued[3]);
  options.resume = valued[4].option->count() > 0;
  if (options.resume && !valued[4].value.empty()) options.resumeFile = valued[4].value;
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const std::optional<int> status = readArguments(argc, argv, options)) return *status;
  if (options.listJournals) {
    const std::optional<std::filesystem::path> data = FileJournalCatalog::dataFolder();
    if (!data) return usageError("no hay carpeta de datos (ni XDG_DATA_HOME ni HOME)");
    FileJournalCatalog catalog(*data);
    listJournals(catalog, std::cout);
    return 0;
  }
  if (options.headless) return runHeadless(options);
  if (options.out || options.journal) return usageError("--out y --journal van con --headless");
  return runWindow(options);
}

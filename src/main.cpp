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
#include <cerrno>
#include <chrono>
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

#include "app/Run.h"
#include "common/Version.h"
#include "journal/JournalFolder.h"
#include "journal/JournalList.h"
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

int runWindow(const Options& options) {
#ifdef CUCHILLA_WITH_SDL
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

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return std::string(args[++i]);
    };
    if (arg == "--help" || arg == "-h") {
      return printAndExit(helpText());
    } else if (arg == "--version") {
      return printAndExit(versionText());
    } else if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--fullscreen") {
      options.fullscreen = true;
    } else if (arg == "--scale") {
      const auto text = value();
      char* end = nullptr;
      const long scale = text ? std::strtol(text->c_str(), &end, 10) : 0;
      if (!text || text->empty() || *end != '\0' || scale < 1 || scale > 16)
        return usageError("--scale necesita un entero de 1 a 16");
      options.scale = static_cast<int>(scale);
    } else if (arg == "--keys") {
      if (!(options.keys = value())) return usageError("--keys necesita un archivo");
    } else if (arg == "--out") {
      if (!(options.out = value())) return usageError("--out necesita una carpeta");
    } else if (arg == "--journal") {
      if (!(options.journal = value())) return usageError("--journal necesita un archivo");
    } else if (arg == "--resume") {
      options.resume = true;
      if (i + 1 < args.size() && !args[i + 1].starts_with("--")) options.resumeFile = value();
    } else if (arg == "--journals") {
      options.listJournals = true;
    } else {
      return usageError("argumento desconocido: " + std::string(arg));
    }
  }
  if (options.listJournals) {
    const std::optional<std::filesystem::path> data = dataFolder();
    if (!data) return usageError("no hay carpeta de datos (ni XDG_DATA_HOME ni HOME)");
    listJournals(journalFolder(*data), std::cout);
    return 0;
  }
  if (options.headless) return runHeadless(options);
  if (options.out || options.journal) return usageError("--out y --journal van con --headless");
  return runWindow(options);
}

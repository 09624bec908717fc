// cuchilla's entry point: the arguments, the choice of device (a real window, or the
// headless device driven by a key script), and the exit status.
//
//   0  the program ended by itself (menu choice 5) or its window was closed
//   1  a fatal run-time error (the message is also written to standard error)
//   2  bad arguments, an unreadable key script, or no display for the window
//   3  (headless) the key script ran out while the program waited for a key
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/Program.h"
#include "app/Version.h"
#include "journal/JournalFolder.h"
#include "journal/JournalList.h"
#include "journal/JournalRun.h"
#include "platform/KeyScript.h"
#include "platform/headless/HeadlessDevice.h"
#include "platform/snapshot/ScreenCapture.h"
#ifdef CUCHILLA_WITH_SDL
#include "platform/sdl/SdlDevice.h"
#endif

namespace {

using namespace cuchilla;

constexpr const char* kUsage =
    "Uso: cuchilla [--fullscreen] [--scale N] [--keys FILE] [--resume [FILE]]\n"
    "     cuchilla --headless --keys FILE --out DIR [--journal FILE | --resume FILE]\n"
    "     cuchilla --journals\n"
    "\n"
    "Reduce las lecturas de la prueba de Foucault de un espejo cóncavo.\n"
    "\n"
    "  --fullscreen     abre la ventana a pantalla completa (F11 o Alt+Enter la alternan)\n"
    "  --scale N        amplía la pantalla N veces (entero de 1 a 16)\n"
    "  --headless       sin ventana ni sonido: las teclas vienen de FILE ('-' es la\n"
    "                   entrada estándar) y las capturas y tonos se escriben en DIR\n"
    "  --keys FILE      (ventana) teclea el guion FILE y después deja el teclado\n"
    "  --resume [FILE]  reanuda el último diario (o FILE) donde quedó y lo continúa\n"
    "  --journal FILE   (--headless) guarda las teclas en FILE y el registro en FILE.json\n"
    "  --journals       lista los diarios, el último primero, con su espejo y su 1/n\n"
    "  --help           muestra esta ayuda\n"
    "  --version        muestra la versión\n";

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
  std::cerr << "cuchilla: " << message << "\n\n" << kUsage;
  return 2;
}

// Reads the whole key script; "-" is standard input.
std::optional<std::string> readScript(const std::string& path) {
  std::ostringstream text;
  if (path == "-") {
    text << std::cin.rdbuf();
    return text.str();
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  text << file.rdbuf();
  if (file.bad()) return std::nullopt;
  return text.str();
}

// Reads and parses a key script, with a clear message when it cannot.
std::optional<KeyScript> loadScript(const std::string& path) {
  const std::optional<std::string> text = readScript(path);
  if (!text) {
    std::cerr << "cuchilla: no se puede leer el guion de teclas " << path << '\n';
    return std::nullopt;
  }
  KeyScriptResult parsed = parseKeyScript(*text);
  if (const auto* error = std::get_if<KeyScriptError>(&parsed)) {
    std::cerr << "cuchilla: guion de teclas " << path << ": " << error->message << '\n';
    return std::nullopt;
  }
  return std::move(std::get<KeyScript>(parsed));
}

// Runs the program on the device and turns the way it ended into the exit status.
int run(Device& device, std::function<void(const FoucaultTest&)> reduced = {}) {
  Framebuffer frame;
  TextConsole console(frame, device);
  GraphicsScreen graphics(frame, console);
  auto test = std::make_unique<MirrorTest>();
  Session session{*test, console, graphics, std::move(reduced)};
  try {
    runProgram(session);
    return 0;
  } catch (const FatalError& error) {
    try {
      console.reportFatal(error.fault());
    } catch (const ScriptExhausted&) {
    } catch (const ProgramClosed&) {
    }
    return 1;
  } catch (const ScriptExhausted&) {
    return 3;
  } catch (const ProgramClosed&) {
    return 0;
  }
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
    const int status = run(journal.device(), journal.reductionListener());
    journal.reportReplayEnded();
    return status;
  } catch (const JournalUnreadable& error) {
    std::cerr << "cuchilla: " << error.what() << '\n';
    return 2;
  }
}

int runHeadless(const Options& options) {
  if (!options.keys || !options.out)
    return usageError("--headless necesita --keys FILE y --out DIR");
  if (options.resume && !options.resumeFile)
    return usageError("--headless --resume necesita el diario FILE");
  if (options.resume && options.journal)
    return usageError("--resume FILE ya continúa su diario: sin --journal");
  std::optional<KeyScript> script = loadScript(*options.keys);
  if (!script) return 2;
  std::optional<JournalPlan> plan = planFor(options, false, std::nullopt);
  if (!plan) return 2;
  try {
    HeadlessDevice device(std::move(*script), *options.out);
    return runJournaled(device, std::move(*plan));
  } catch (const std::exception& error) {
    std::cerr << "cuchilla: " << error.what() << '\n';
    return 2;
  }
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
      std::cout << kUsage;
      return 0;
    } else if (arg == "--version") {
      std::cout << "cuchilla " << kVersion << '\n';
      return 0;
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

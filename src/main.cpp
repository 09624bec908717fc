// cuchilla's entry point: the arguments, the choice of device (a real window, or the
// headless device driven by a key script), and the exit status.
//
//   0  the program ended by itself (menu choice 5) or its window was closed
//   1  a fatal run-time error (the message is also written to standard error)
//   2  bad arguments, an unreadable key script, or no display for the window
//   3  (headless) the key script ran out while the program waited for a key
#include <cstdlib>
#include <fstream>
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
#include "platform/headless/HeadlessDevice.h"
#include "platform/headless/KeyScript.h"
#ifdef CUCHILLA_WITH_SDL
#include "platform/sdl/Window.h"
#endif

namespace {

using namespace cuchilla;

constexpr const char* kUsage =
    "Uso: cuchilla [--fullscreen] [--scale N]\n"
    "     cuchilla --headless --keys FILE --out DIR\n"
    "\n"
    "Reduce las lecturas de la prueba de Foucault de un espejo cóncavo.\n"
    "\n"
    "  --fullscreen     abre la ventana a pantalla completa (F11 o Alt+Enter la alternan)\n"
    "  --scale N        amplía la pantalla N veces (entero de 1 a 16)\n"
    "  --headless       sin ventana ni sonido: las teclas vienen de FILE ('-' es la\n"
    "                   entrada estándar) y las capturas y tonos se escriben en DIR\n"
    "  --help           muestra esta ayuda\n"
    "  --version        muestra la versión\n";

struct Options {
  bool headless = false;
  bool fullscreen = false;
  int scale = 0;
  std::optional<std::string> keys;
  std::optional<std::string> out;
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

// Runs the program on the device and turns the way it ended into the exit status.
int run(Device& device) {
  Framebuffer frame;
  TextConsole console(frame, device);
  GraphicsScreen graphics(frame, console);
  auto test = std::make_unique<MirrorTest>();
  Session session{*test, console, graphics};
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

int runHeadless(const Options& options) {
  if (!options.keys || !options.out)
    return usageError("--headless necesita --keys FILE y --out DIR");
  const std::optional<std::string> text = readScript(*options.keys);
  if (!text) {
    std::cerr << "cuchilla: no se puede leer el guion de teclas " << *options.keys << '\n';
    return 2;
  }
  KeyScriptResult parsed = parseKeyScript(*text);
  if (const auto* error = std::get_if<KeyScriptError>(&parsed)) {
    std::cerr << "cuchilla: guion de teclas " << *options.keys << ": " << error->message << '\n';
    return 2;
  }
  try {
    HeadlessDevice device(std::move(std::get<KeyScript>(parsed)), *options.out);
    return run(device);
  } catch (const std::exception& error) {
    std::cerr << "cuchilla: " << error.what() << '\n';
    return 2;
  }
}

int runWindow(const Options& options) {
#ifdef CUCHILLA_WITH_SDL
  std::string error;
  std::unique_ptr<Device> device = openWindow({options.fullscreen, options.scale}, error);
  if (!device) {
    std::cerr << "cuchilla: " << error << '\n';
    return 2;
  }
  return run(*device);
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
    } else {
      return usageError("argumento desconocido: " + std::string(arg));
    }
  }
  if (options.headless) return runHeadless(options);
  if (options.keys || options.out) return usageError("--keys y --out van con --headless");
  return runWindow(options);
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Finds, loads and enters the window module. No SDL here: this part is linked into the
// program, the rest of the folder into the module.
#include <dlfcn.h>

#include <new>
#include <stdexcept>
#include <string>

#include "common/ModuleFile.h"
#include "platform/sdl/Window.h"

#ifndef CUCHILLA_WINDOW_MODULE_DIR
#define CUCHILLA_WINDOW_MODULE_DIR "../lib/cuchilla"  // relative to the program's folder
#endif

namespace cuchilla {

namespace {

// The module's window as the program's Device: each outcome the window reports becomes
// what the Device's callers expect.
class WindowDevice final : public Device {
 public:
  explicit WindowDevice(const CuchillaWindow& window) : window_(window) {}
  ~WindowDevice() override { window_.close(window_.self); }
  WindowDevice(const WindowDevice&) = delete;
  WindowDevice& operator=(const WindowDevice&) = delete;

  void present(const Framebuffer& frame) override {
    const CuchillaFrame view = frameView(frame);
    check(window_.present(window_.self, &view));
  }
  std::optional<Key> waitKey(int timeoutMs) override {
    CuchillaKey key{};
    check(window_.waitKey(window_.self, timeoutMs, &key));
    return keyOf(key);
  }
  std::optional<Key> pollKey() override {
    CuchillaKey key{};
    check(window_.pollKey(window_.self, &key));
    return keyOf(key);
  }
  void queueTone(double hz, double ticks) override {
    check(window_.queueTone(window_.self, hz, ticks));
  }

 private:
  static std::optional<Key> keyOf(const CuchillaKey& key) {
    if (key.present == 0) return std::nullopt;
    return Key{static_cast<char32_t>(key.code), static_cast<std::uint8_t>(key.scan)};
  }

  void check(CuchillaWindowOutcome outcome) const {
    switch (outcome) {
      case CUCHILLA_WINDOW_DONE:
        return;
      case CUCHILLA_WINDOW_CLOSED:
        throw RunEnded{RunEnd::Closed};
      case CUCHILLA_WINDOW_OUT_OF_MEMORY:
        throw std::bad_alloc();
      case CUCHILLA_WINDOW_FAILED:
        break;
    }
    char text[512];
    window_.failure(window_.self, text, sizeof text);
    throw std::runtime_error(text);
  }

  CuchillaWindow window_;
};

}  // namespace

std::unique_ptr<Device> deviceOverPort(const CuchillaWindow& window) {
  return std::make_unique<WindowDevice>(window);
}

std::unique_ptr<Device> openWindow(const WindowOptions& options, std::string& error) {
  const ModuleSearch search = findModule(kWindowModuleName, CUCHILLA_WINDOW_MODULE_DIR);
  if (!search.found) {
    error = "no se puede abrir la ventana: falta el módulo de la ventana (" +
            std::string(kWindowModuleName) + " no está en " + search.besideProgram + " ni en " +
            search.installed + "); use --headless";
    return nullptr;
  }
  const std::string* found = &*search.found;
  // Kept loaded for the rest of the process: the device, SDL's threads and the exit
  // handlers live in it.
  void* module = dlopen(found->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const std::string reason = dlerror();
    if (reason.find("libSDL2") != std::string::npos) {
      error =
          "no se puede abrir la ventana: no se puede cargar la biblioteca SDL2 (en Debian, "
          "el paquete libsdl2-2.0-0; use --headless para trabajar sin ventana): " +
          reason;
    } else {
      error = "no se puede abrir la ventana: no se puede cargar el módulo de la ventana: " + reason;
    }
    return nullptr;
  }
  const auto open = reinterpret_cast<CuchillaOpenWindow>(dlsym(module, kOpenWindowEntry));
  if (open == nullptr) {
    error =
        "no se puede abrir la ventana: el módulo " + *found + " no es de esta versión de cuchilla";
    return nullptr;
  }
  const CuchillaWindowOptions asked{options.fullscreen ? 1 : 0, options.scale};
  CuchillaWindow window{};
  char reason[1024] = "";
  if (open(&asked, &window, reason, sizeof reason) == 0) {
    error = reason;
    return nullptr;
  }
  return deviceOverPort(window);
}

}  // namespace cuchilla

// SPDX-License-Identifier: GPL-3.0-or-later
// The window module's entry point (cuchilla-window.so): everything else in the module is
// hidden. The device is handed over as a CuchillaWindow (Window.h): plain C calls, each of
// which catches what the device throws and says it as an outcome, since the module's C++
// runtime is not the program's.
#include <exception>
#include <new>
#include <string>

#include "platform/sdl/SdlDevice.h"
#include "platform/sdl/Window.h"

namespace cuchilla {
namespace {

// The window behind the C calls: the device, the frame last presented (the module's own
// copy, which the device shows again when the window is exposed) and the last failure.
struct SdlWindow {
  std::unique_ptr<SdlDevice> device;
  Framebuffer frame;
  std::string failure;
};

SdlWindow& windowOf(void* self) {
  return *static_cast<SdlWindow*>(self);
}

void keyOut(const std::optional<Key>& key, CuchillaKey* out) {
  *out = key ? CuchillaKey{1, key->code, key->scan} : CuchillaKey{0, 0, 0};
}

CuchillaWindowOutcome present(void* self, const CuchillaFrame* view) noexcept {
  SdlWindow& window = windowOf(self);
  return portCall(
      [&] {
        copyFrame(*view, window.frame);
        window.device->present(window.frame);
      },
      window.failure);
}

CuchillaWindowOutcome waitKey(void* self, int timeoutMs, CuchillaKey* key) noexcept {
  SdlWindow& window = windowOf(self);
  return portCall([&] { keyOut(window.device->waitKey(timeoutMs), key); }, window.failure);
}

CuchillaWindowOutcome pollKey(void* self, CuchillaKey* key) noexcept {
  SdlWindow& window = windowOf(self);
  return portCall([&] { keyOut(window.device->pollKey(), key); }, window.failure);
}

CuchillaWindowOutcome queueTone(void* self, double hz, double ticks) noexcept {
  SdlWindow& window = windowOf(self);
  return portCall([&] { window.device->queueTone(hz, ticks); }, window.failure);
}

std::size_t failure(void* self, char* text, std::size_t size) noexcept {
  return copyText(windowOf(self).failure, text, size);
}

void close(void* self) noexcept {
  delete static_cast<SdlWindow*>(self);
}

}  // namespace
}  // namespace cuchilla

extern "C" __attribute__((visibility("default"))) int cuchilla_open_window_3(
    const CuchillaWindowOptions* asked, CuchillaWindow* out, char* error,
    std::size_t errorSize) noexcept {
  using namespace cuchilla;
  std::string reason;
  try {
    const WindowOptions options{asked->fullscreen != 0, asked->scale};
    std::unique_ptr<SdlDevice> device = SdlDevice::open(options, reason);
    if (device) {
      auto window = std::make_unique<SdlWindow>();
      window->device = std::move(device);
      *out = CuchillaWindow{window.release(), present, waitKey, pollKey, queueTone, failure, close};
      return 1;
    }
  } catch (const std::bad_alloc&) {
    copyText("no se puede abrir la ventana: falta memoria", error, errorSize);
    return 0;
  } catch (const std::exception& e) {
    try {
      reason = std::string("no se puede abrir la ventana: ") + e.what();
    } catch (...) {
      copyText("no se puede abrir la ventana: falta memoria", error, errorSize);
      return 0;
    }
  }
  copyText(reason, error, errorSize);
  return 0;
}

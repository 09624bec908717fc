// SPDX-License-Identifier: GPL-3.0-or-later
// The window module's entry point (cuchilla-window.so): everything else in the module is
// hidden. The device is handed over behind a WindowPort, which catches what the device
// throws and says it as an outcome: the module's C++ runtime is not the program's.
#include <exception>
#include <new>
#include <string>

#include "platform/sdl/SdlDevice.h"
#include "platform/sdl/Window.h"

namespace cuchilla {
namespace {

class SdlPort final : public WindowPort {
 public:
  explicit SdlPort(std::unique_ptr<SdlDevice> device) : device_(std::move(device)) {}

  Outcome present(const Framebuffer& frame) noexcept override {
    return portCall([&] { device_->present(frame); }, failure_);
  }
  Outcome waitKey(int timeoutMs, std::optional<Key>& key) noexcept override {
    return portCall([&] { key = device_->waitKey(timeoutMs); }, failure_);
  }
  Outcome pollKey(std::optional<Key>& key) noexcept override {
    return portCall([&] { key = device_->pollKey(); }, failure_);
  }
  Outcome queueTone(double hz, double ticks) noexcept override {
    return portCall([&] { device_->queueTone(hz, ticks); }, failure_);
  }
  const char* failure() const noexcept override { return failure_.c_str(); }

 private:
  std::unique_ptr<SdlDevice> device_;
  std::string failure_;
};

}  // namespace
}  // namespace cuchilla

extern "C" __attribute__((visibility("default"))) cuchilla::WindowPort* cuchilla_open_window_2(
    const cuchilla::WindowOptions& options, std::string& error) noexcept {
  try {
    std::unique_ptr<cuchilla::SdlDevice> device = cuchilla::SdlDevice::open(options, error);
    if (!device) return nullptr;
    return new cuchilla::SdlPort(std::move(device));
  } catch (const std::bad_alloc&) {
    error = "no se puede abrir la ventana: falta memoria";  // fits the string's own buffer
  } catch (const std::exception& e) {
    try {
      error = std::string("no se puede abrir la ventana: ") + e.what();
    } catch (...) {
      error = "no se puede abrir la ventana: falta memoria";
    }
  }
  return nullptr;
}

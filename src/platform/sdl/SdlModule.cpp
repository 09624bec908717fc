// The window module's entry point (cuchilla-window.so): everything else in the module is
// hidden.
#include "platform/sdl/SdlDevice.h"
#include "platform/sdl/Window.h"

extern "C" __attribute__((visibility("default"))) cuchilla::Device* cuchilla_open_window_1(
    const cuchilla::WindowOptions& options, std::string& error) {
  return cuchilla::SdlDevice::open(options, error).release();
}

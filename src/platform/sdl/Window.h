#pragma once
// The window, as the program's entry point sees it. The window device and SDL live in a
// module of their own (cuchilla-window.so), opened only when a window is asked for, so that
// a run without a window (--headless, --help, --version) never loads SDL or the libraries
// of the window system and of sound.
//
// The module is looked for next to the program (the build tree), then in the folder it is
// installed to, relative to the program (bin/../lib/cuchilla).
#include <memory>
#include <string>

#include "platform/Device.h"

namespace cuchilla {

struct WindowOptions {
  bool fullscreen = false;  // start in desktop full screen
  int scale = 0;            // pixels per screen pixel; 0 = the largest that fits the display
};

// Loads the window module and opens the window. Returns nullptr and a one-line reason in
// error when the module or SDL cannot be loaded, or no window can be made (the program
// then ends with status 2). A missing audio device only costs the sound (one line on
// standard error when the first tone would play).
std::unique_ptr<Device> openWindow(const WindowOptions& options, std::string& error);

// The module's one entry point, by this name: opens the window in the module.
using OpenWindowEntry = Device* (*)(const WindowOptions& options, std::string& error);
inline constexpr const char* kOpenWindowEntry = "cuchilla_open_window_1";
inline constexpr const char* kWindowModuleName = "cuchilla-window.so";

}  // namespace cuchilla

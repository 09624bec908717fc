// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window, as the program's entry point sees it. The window device and SDL live in a
// module of their own (cuchilla-window.so), opened only when a window is asked for, so that
// a run without a window (--headless, --help, --version) never loads SDL or the libraries
// of the window system and of sound.
//
// The module is looked for next to the program (the build tree), then in the folder it is
// installed to, relative to the program (bin/../lib/cuchilla).
//
// The program and the module each carry their own copy of the C++ runtime (linked in, so
// that a run without a window starts without loading one), so no exception crosses from
// one to the other: the module hands over a WindowPort, whose calls say how they ended,
// and the program turns that back into the Device's exceptions.
#include <exception>
#include <memory>
#include <new>
#include <optional>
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

// The window device as the module hands it over: a Device's calls, none of which throws.
class WindowPort {
 public:
  enum class Outcome {
    Done,         // the call did its work
    Closed,       // the operator closed the window (or SIGINT/SIGTERM came): RunEnded{Closed}
    OutOfMemory,  // std::bad_alloc
    Failed,       // any other error; its text is in failure()
  };
  virtual ~WindowPort() = default;
  virtual Outcome present(const Framebuffer& frame) noexcept = 0;
  virtual Outcome waitKey(int timeoutMs, std::optional<Key>& key) noexcept = 0;
  virtual Outcome pollKey(std::optional<Key>& key) noexcept = 0;
  virtual Outcome queueTone(double hz, double ticks) noexcept = 0;
  // The text of the last Failed outcome.
  virtual const char* failure() const noexcept = 0;
};

// Runs one of the device's calls on the module's side and says how it ended; an error's
// text goes to failure.
template <class Call>
WindowPort::Outcome portCall(Call call, std::string& failure) noexcept {
  const auto fail = [&failure](const char* text) noexcept {
    try {
      failure = text;
    } catch (...) {
      return WindowPort::Outcome::OutOfMemory;
    }
    return WindowPort::Outcome::Failed;
  };
  try {
    call();
    return WindowPort::Outcome::Done;
  } catch (const RunEnded&) {  // the window's runs end only as Closed
    return WindowPort::Outcome::Closed;
  } catch (const std::bad_alloc&) {
    return WindowPort::Outcome::OutOfMemory;
  } catch (const std::exception& e) {
    return fail(e.what());
  } catch (...) {
    return fail("error desconocido en la ventana");
  }
}

// The program's side: the port as a Device, each outcome turned back into the exception
// the Device's callers expect (RunEnded{Closed}, std::bad_alloc, std::runtime_error).
std::unique_ptr<Device> deviceOverPort(std::unique_ptr<WindowPort> port);

// The module's one entry point, by this name: opens the window in the module; nullptr and
// the reason in error when it cannot.
using OpenWindowEntry = WindowPort* (*)(const WindowOptions& options, std::string& error) noexcept;
inline constexpr const char* kOpenWindowEntry = "cuchilla_open_window_2";
inline constexpr const char* kWindowModuleName = "cuchilla-window.so";

}  // namespace cuchilla

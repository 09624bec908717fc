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
// that a run without a window starts without loading one), so the two meet in plain C
// alone: the module hands over a CuchillaWindow, a struct of function pointers whose calls
// take and give C structs and char buffers with their lengths, and say how they ended. No
// exception, no allocation and no C++ type crosses; the program turns each outcome back
// into what the Device's callers expect.
#include <cstddef>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "platform/Device.h"
#include "platform/Framebuffer.h"

extern "C" {

// How a call of the window ended.
enum CuchillaWindowOutcome {
  CUCHILLA_WINDOW_DONE,           // the call did its work
  CUCHILLA_WINDOW_CLOSED,         // the operator closed the window (or SIGINT/SIGTERM came)
  CUCHILLA_WINDOW_OUT_OF_MEMORY,  // memory ran out
  CUCHILLA_WINDOW_FAILED,         // any other error; its text is had from failure()
};

struct CuchillaWindowOptions {
  int fullscreen;  // 1: start in desktop full screen
  int scale;       // pixels per screen pixel; 0 = the largest that fits the display
};

// A frame as it crosses: the pixels are read during the call only.
struct CuchillaFrame {
  const unsigned char* pixels;  // width x height attributes (0..15), row after row
  int width;
  int height;
  int graphics;                  // 1: the graphics mode, 0: the text mode
  unsigned char palette[16][3];  // red, green, blue, 0..63 each
  int cursorVisible;
  int cursorRow;
  int cursorColumn;
  int cursorAttribute;
};

// A key as it crosses; present 0: no key.
struct CuchillaKey {
  int present;
  unsigned int code;  // the character; 0 for an extended key
  unsigned int scan;  // the scan code of an extended key
};

// The window's calls. self is the module's, passed back to every call; after close() no
// call is made.
struct CuchillaWindow {
  void* self;
  CuchillaWindowOutcome (*present)(void* self, const CuchillaFrame* frame);
  CuchillaWindowOutcome (*waitKey)(void* self, int timeoutMs, CuchillaKey* key);
  CuchillaWindowOutcome (*pollKey)(void* self, CuchillaKey* key);
  CuchillaWindowOutcome (*queueTone)(void* self, double hz, double ticks);
  // Copies the text of the last FAILED outcome into text (at most size bytes, the last a
  // NUL) and returns its whole length.
  std::size_t (*failure)(void* self, char* text, std::size_t size);
  void (*close)(void* self);
};

// The module's one entry point, by this name: opens the window into window and returns 1;
// 0 and a one-line reason in error (at most errorSize bytes, NUL-terminated) when it cannot.
using CuchillaOpenWindow = int (*)(const CuchillaWindowOptions* options, CuchillaWindow* window,
                                   char* error, std::size_t errorSize);
}

namespace cuchilla {

inline constexpr const char* kOpenWindowEntry = "cuchilla_open_window_3";
inline constexpr const char* kWindowModuleName = "cuchilla-window.so";

struct WindowOptions {
  bool fullscreen = false;  // start in desktop full screen
  int scale = 0;            // pixels per screen pixel; 0 = the largest that fits the display
};

// Loads the window module and opens the window. Returns nullptr and a one-line reason in
// error when the module or SDL cannot be loaded, or no window can be made (the program
// then ends with status 2). A missing audio device only costs the sound (one line on
// standard error when the first tone would play).
std::unique_ptr<Device> openWindow(const WindowOptions& options, std::string& error);

// Runs one of the device's calls on the module's side and says how it ended; an error's
// text goes to failure.
template <class Call>
CuchillaWindowOutcome portCall(Call call, std::string& failure) noexcept {
  const auto fail = [&failure](const char* text) noexcept {
    try {
      failure = text;
    } catch (...) {
      return CUCHILLA_WINDOW_OUT_OF_MEMORY;
    }
    return CUCHILLA_WINDOW_FAILED;
  };
  try {
    call();
    return CUCHILLA_WINDOW_DONE;
  } catch (const RunEnded&) {  // the window's runs end only as Closed
    return CUCHILLA_WINDOW_CLOSED;
  } catch (const std::bad_alloc&) {
    return CUCHILLA_WINDOW_OUT_OF_MEMORY;
  } catch (const std::exception& e) {
    return fail(e.what());
  } catch (...) {
    return fail("error desconocido en la ventana");
  }
}

// Copies text into a C buffer of size bytes, cut to fit, NUL-terminated; returns the length
// of the whole text.
inline std::size_t copyText(std::string_view text, char* buffer, std::size_t size) noexcept {
  if (size > 0) {
    const std::size_t n = text.size() < size ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return text.size();
}

// The frame as it crosses to the module (the program's side).
inline CuchillaFrame frameView(const Framebuffer& frame) {
  CuchillaFrame view{};
  view.pixels = frame.pixels().data();
  view.width = frame.width();
  view.height = frame.height();
  view.graphics = frame.mode() == ScreenMode::Graphics ? 1 : 0;
  for (int i = 0; i < 16; ++i) {
    view.palette[i][0] = frame.palette[i].r;
    view.palette[i][1] = frame.palette[i].g;
    view.palette[i][2] = frame.palette[i].b;
  }
  view.cursorVisible = frame.cursor.visible ? 1 : 0;
  view.cursorRow = frame.cursor.row;
  view.cursorColumn = frame.cursor.column;
  view.cursorAttribute = frame.cursor.attribute;
  return view;
}

// The frame that crossed, copied into the module's own (the module's side), which the
// window keeps to show again when it is exposed or resized.
inline void copyFrame(const CuchillaFrame& view, Framebuffer& frame) {
  const ScreenMode mode = view.graphics != 0 ? ScreenMode::Graphics : ScreenMode::Text;
  if (frame.mode() != mode) frame.reset(mode);
  const int height = frame.height() < view.height ? frame.height() : view.height;
  std::memcpy(frame.pixelRows(0, height), view.pixels,
              static_cast<std::size_t>(height) * static_cast<std::size_t>(frame.width()));
  for (int i = 0; i < 16; ++i)
    frame.palette[i] = {view.palette[i][0], view.palette[i][1], view.palette[i][2]};
  frame.cursor.visible = view.cursorVisible != 0;
  frame.cursor.row = view.cursorRow;
  frame.cursor.column = view.cursorColumn;
  frame.cursor.attribute = static_cast<std::uint8_t>(view.cursorAttribute);
}

// The program's side: the window as a Device, each outcome turned back into what the
// Device's callers expect (RunEnded{Closed}, std::bad_alloc, std::runtime_error); the window
// is closed when the device goes.
std::unique_ptr<Device> deviceOverPort(const CuchillaWindow& window);

}  // namespace cuchilla

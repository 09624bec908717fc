// SPDX-License-Identifier: GPL-3.0-or-later
// The SDL2 window device: events, waiting, and the start of the window.
//
// Waiting sleeps on the event queue. It wakes periodically only to blink the cursor, and
// once when the queued sound should have played out, to close the audio device.
//
// SIGINT and SIGTERM: SDL turns them into a quit event, which ends the program as the
// close button does; the signal is noted on the way, and once the program has unwound the
// process ends by it (status 130 or 143 to a shell), not with 0.
#include "platform/sdl/SdlDevice.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "platform/sdl/SdlKeys.h"
#include "platform/sdl/XErrors.h"

namespace cuchilla {

namespace {

constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;
constexpr double kWindowShareOfDisplay = 0.9;  // of the usable area, when no scale is asked
constexpr Uint64 kNever = std::numeric_limits<Uint64>::max();

// --- SIGINT and SIGTERM

volatile std::sig_atomic_t endingSignal = 0;
void (*sdlHandlers[2])(int) = {nullptr, nullptr};  // SDL's own, for SIGINT and SIGTERM

void noteSignal(int signal) {
  endingSignal = signal;
  void (*sdl)(int) = sdlHandlers[signal == SIGINT ? 0 : 1];
  if (sdl != nullptr) sdl(signal);  // queues the quit event and wakes the wait
}

// Puts noteSignal in front of the handlers SDL_Init installed. Where SDL installed none
// (the signal was ignored, or SDL_NO_SIGNAL_HANDLERS is set) the disposition stays: an
// ignored signal stays ignored, a default one ends the process by itself.
void noteEndingSignals() {
  const int signals[2] = {SIGINT, SIGTERM};
  for (int i = 0; i < 2; ++i) {
    struct sigaction current {};
    if (sigaction(signals[i], nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler == SIG_DFL ||
        current.sa_handler == SIG_IGN) {
      continue;
    }
    sdlHandlers[i] = current.sa_handler;
    struct sigaction mine = current;
    mine.sa_handler = noteSignal;
    sigaction(signals[i], &mine, nullptr);
  }
}

// At exit, after the program and the window have been closed: ends the process by the
// signal that ended the program.
void endBySignal() {
  std::fflush(nullptr);
  std::signal(endingSignal, SIG_DFL);
  std::raise(endingSignal);
}

// --- the start

std::string variable(const char* name) {
  const char* value = SDL_getenv(name);
  return value != nullptr ? value : "";
}

// Without a session bus (no address, no $XDG_RUNTIME_DIR/bus), the D-Bus client SDL starts
// would start one for the display (dbus-launch --autolaunch: a fork and an exec at every
// start of the window, 2 ms here, and a bus daemon left running where dbus-x11 is
// installed). The window needs none; it is told that there is none.
void startNoSessionBus() {
  if (SDL_getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) return;
  const std::string runtime = variable("XDG_RUNTIME_DIR");
  if (!runtime.empty() && access((runtime + "/bus").c_str(), F_OK) == 0) return;
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
}

// The largest whole scale whose window fits the usable area of the display (at least 1).
int fittingScale(const SDL_Rect& usable, double share) {
  return std::max(1, static_cast<int>(std::min(share * usable.w / kPictureWidth,
                                               share * usable.h / kPictureHeight)));
}

}  // namespace

SdlDevice::SdlVideo::~SdlVideo() {
  SDL_Quit();
}

std::unique_ptr<SdlDevice> SdlDevice::open(const WindowOptions& options, std::string& error) {
  // Unless a driver is named, SDL tries them all, down to those that draw into memory and
  // show nothing: the window is only looked for on drivers that show one.
  if (variable("SDL_VIDEODRIVER").empty()) {
#ifdef __unix__
    if (variable("DISPLAY").empty() && variable("WAYLAND_DISPLAY").empty()) {
      error =
          "no se puede abrir la ventana: no hay pantalla (ni DISPLAY ni WAYLAND_DISPLAY están "
          "definidas)";
      return nullptr;
    }
#endif
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
      const std::string_view name = SDL_GetVideoDriver(i);
      if (name == "offscreen" || name == "dummy" || name == "evdev") continue;
      if (!drivers.empty()) drivers += ',';
      drivers += name;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  // A program that waits for the operator should not keep the screen saver away.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The picture is 640 x 480 in 16 colors, drawn again only when it changes or the cursor
  // blinks: drawing it in memory and handing it to the window system costs less than a GPU
  // renderer, whose driver alone holds some 90 MB and a pool of threads (measured under
  // Xvfb: 19 MB instead of 109 MB, a fifth of the CPU per redraw). The environment
  // variables of the same names still choose otherwise; where the window system takes no
  // picture drawn in memory, SDL falls back to a GPU renderer.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

  startNoSessionBus();
  takeXErrors();
  std::unique_ptr<SdlDevice> device(new SdlDevice);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    const std::string display = variable("DISPLAY");
    error = "no se puede abrir la ventana" + (display.empty() ? "" : " en la pantalla " + display) +
            ": " + SDL_GetError();
    return nullptr;
  }
  noteEndingSignals();

  // The window fits the usable area of the display: a scale asked for that does not fit
  // is reduced, with a note.
  SDL_Rect usable{0, 0, kPictureWidth, kPictureHeight};
  const bool measured = SDL_GetDisplayUsableBounds(0, &usable) == 0;
  int scale = options.scale;
  if (scale <= 0) {
    scale = measured ? fittingScale(usable, kWindowShareOfDisplay) : 1;
  } else if (measured && scale > fittingScale(usable, 1.0)) {
    const int fitting = fittingScale(usable, 1.0);
    std::fprintf(stderr,
                 "cuchilla: la escala %d no cabe en la pantalla (%d × %d utilizables): se usa "
                 "la escala %d\n",
                 scale, usable.w, usable.h, fitting);
    scale = fitting;
  }
  // Everything the window needs is made at once, so that a scale that cannot be made
  // (memory) is known at the start: a smaller one is tried, down to 1.
  std::string failure;
  int made = scale;
  while (!device->picture_.open(made, options.fullscreen, failure)) {
    if (--made < 1) {
      error = failure;
      return nullptr;
    }
  }
  if (made != scale) {
    std::fprintf(stderr, "cuchilla: la escala %d no se puede usar (%s): se usa la escala %d\n",
                 scale, failure.c_str(), made);
  }
  SDL_StartTextInput();
  return device;
}

SdlDevice::~SdlDevice() = default;

void SdlDevice::keyDown(const SDL_KeyboardEvent& event) {
  const KeyPress press = mapKeyPress(event.keysym.sym, event.keysym.mod);
  textBlocked_ = press.blocksText;
  if (press.toggleFullscreen) {
    if (event.repeat == 0) picture_.toggleFullscreen();
  } else if (press.key) {
    keyboard_.push_back(*press.key);
  }
}

void SdlDevice::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      closed_ = true;
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          closed_ = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
          picture_.needRedraw();
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
      picture_.needRedraw();
      break;
    case SDL_KEYDOWN:
      keyDown(event.key);
      break;
    case SDL_KEYUP:
      textBlocked_ = false;
      break;
    case SDL_TEXTINPUT:
      if (!textBlocked_) {
        for (const Key key : textKeys(event.text.text)) keyboard_.push_back(key);
      }
      break;
    default:
      break;
  }
}

// Handles every pending event and the timed work: the blink, the closing of the audio
// device, a redraw the window asked for.
void SdlDevice::pump() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) handle(event);
  if (closed_ || endingSignal != 0) {
    static bool atExit = false;
    if (endingSignal != 0 && !atExit) atExit = std::atexit(endBySignal) == 0;
    throw RunEnded{RunEnd::Closed};
  }
  const Uint64 now = SDL_GetTicks64();
  audio_.service(now);
  picture_.service(now);
}

std::optional<Key> SdlDevice::takeKey() {
  if (keyboard_.empty()) return std::nullopt;
  const Key key = keyboard_.front();
  keyboard_.pop_front();
  picture_.keyTaken(SDL_GetTicks64());
  return key;
}

void SdlDevice::present(const Framebuffer& frame) {
  picture_.present(frame, SDL_GetTicks64());
}

std::optional<Key> SdlDevice::waitKey(int timeoutMs) {
  const Uint64 deadline =
      timeoutMs < 0 ? kNever : SDL_GetTicks64() + static_cast<Uint64>(timeoutMs);
  for (;;) {
    pump();
    if (std::optional<Key> key = takeKey()) return key;
    const Uint64 now = SDL_GetTicks64();
    if (now >= deadline) return std::nullopt;
    const Uint64 wakeAt = std::min({deadline, picture_.nextWake(now), audio_.nextWake(now)});
    SDL_Event event;
    const bool got = wakeAt == kNever
                         ? SDL_WaitEvent(&event) != 0
                         : SDL_WaitEventTimeout(
                               &event, static_cast<int>(std::min<Uint64>(
                                           wakeAt - now, std::numeric_limits<int>::max()))) != 0;
    if (got) handle(event);
  }
}

std::optional<Key> SdlDevice::pollKey() {
  pump();
  return takeKey();
}

void SdlDevice::queueTone(double hz, double ticks) {
  audio_.queueTone(hz, ticks);
}

}  // namespace cuchilla

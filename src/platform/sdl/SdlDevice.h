// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window device.
//   does:  the emulated screen in an SDL2 window (SdlPicture), the keyboard read from its
//          events (SdlKeys), the speaker as square waves queued to SDL audio (SdlAudio)
//   ends:  RunEnded{Closed} from a wait or a poll once the window is closed or SIGINT or
//          SIGTERM came; it crosses to the program as the window's CLOSED outcome (Window.h)
//   status (main.cpp): Finished 0, Fatal 1, Closed 0 (130 or 143 after a signal); a window
//          that cannot be opened 2
// SDL itself stays inside this folder; the rest of the program sees a Device.
#include <deque>
#include <memory>
#include <string>

#include "platform/Device.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SdlPicture.h"
#include "platform/sdl/Window.h"

namespace cuchilla {

class SdlDevice final : public Device {
 public:
  // Starts SDL's video and opens the window; nullptr and a one-line reason in error when
  // there is no display or no window can be made at any scale.
  static std::unique_ptr<SdlDevice> open(const WindowOptions& options, std::string& error);

  ~SdlDevice() override;
  SdlDevice(const SdlDevice&) = delete;
  SdlDevice& operator=(const SdlDevice&) = delete;

  void present(const Framebuffer& frame) override;
  // Both throw RunEnded{Closed} once the operator has closed the window, or SIGINT or SIGTERM
  // came (the process then ends by that signal once the program has unwound).
  std::optional<Key> waitKey(int timeoutMs = -1) override;
  std::optional<Key> pollKey() override;
  void queueTone(double hz, double ticks) override;

 private:
  SdlDevice() = default;
  void handle(const SDL_Event& event);
  void keyDown(const SDL_KeyboardEvent& event);
  void pump();
  std::optional<Key> takeKey();

  // Members end in reverse order: SDL is shut down after the window and the audio.
  struct SdlVideo {
    ~SdlVideo();
  } video_;
  SdlPicture picture_;
  SdlAudio audio_;
  std::deque<Key> keyboard_;
  bool textBlocked_ = false;  // the key just pressed was a shortcut: its text is dropped
  bool closed_ = false;
};

}  // namespace cuchilla

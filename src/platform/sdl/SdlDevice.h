#pragma once
// The real window: the emulated screen in an SDL2 window, the keyboard read from its
// events, the speaker as square waves queued to an SDL audio device. SDL itself stays
// inside this folder; the rest of the program sees a Device.
#include <memory>
#include <string>

#include "platform/Device.h"

namespace cuchilla {

struct WindowOptions {
  bool fullscreen = false;  // start in desktop full screen
  int scale = 0;            // pixels per screen pixel; 0 = the largest that fits the display
};

// Opens the window and the audio device. Returns nullptr and a one-line reason in error
// when no display can be opened; a missing audio device only costs the sound (reported
// on standard error).
std::unique_ptr<Device> openWindow(const WindowOptions& options, std::string& error);

class SdlDevice final : public Device {
 public:
  ~SdlDevice() override;
  SdlDevice(const SdlDevice&) = delete;
  SdlDevice& operator=(const SdlDevice&) = delete;

  // Shows the frame at once and keeps the reference, to show it again when the window is
  // exposed or resized and to blink the line-input cursor over it.
  void present(const Framebuffer& frame) override;
  // Both throw ProgramClosed once the operator has closed the window.
  std::optional<Key> waitKey(int timeoutMs = -1) override;
  std::optional<Key> pollKey() override;
  void queueTone(double hz, double ticks) override;

 private:
  struct State;
  explicit SdlDevice(std::unique_ptr<State> state);
  friend std::unique_ptr<Device> openWindow(const WindowOptions& options, std::string& error);

  std::unique_ptr<State> state_;
};

}  // namespace cuchilla

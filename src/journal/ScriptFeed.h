#pragma once
// A key script typed into the program ahead of the keyboard of the device below, with the
// headless run's timing: a key of the script reaches the keyboard buffer when the program
// waits and the buffer is empty, the keys typed ahead with it, and a poll finds only what is
// in the buffer. Once the script has run out, the device's own keys follow.
//
// Quiet (a resume): while the script lasts nothing is shown and no tone is played; when it
// has run out the screen as it then stands is shown, and everything passes from then on.
// Snaps of the script are not saved here.
#include <deque>

#include "platform/Device.h"
#include "platform/KeyScript.h"

namespace cuchilla {

class ScriptFeed final : public Device {
 public:
  ScriptFeed(Device& inner, KeyScript script, bool quiet)
      : inner_(inner), script_(std::move(script)), quiet_(quiet) {}

  void present(const Framebuffer& frame) override;
  std::optional<Key> waitKey(int timeoutMs = -1) override;
  std::optional<Key> pollKey() override;
  void queueTone(double hz, double ticks) override;

  // Whether the program has asked for a key after the last one of the script.
  bool handedOver() const { return handedOver_; }

 private:
  bool scriptLeft() const { return !buffer_.empty() || next_ < script_.steps.size(); }
  void handOver();

  Device& inner_;
  KeyScript script_;
  bool quiet_;
  std::size_t next_ = 0;
  std::deque<Key> buffer_;
  const Framebuffer* frame_ = nullptr;
  bool handedOver_ = false;
};

}  // namespace cuchilla

// SPDX-License-Identifier: GPL-3.0-or-later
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
      : inner_(inner), script_(std::move(script)), reader_(script_), quiet_(quiet) {}
  ScriptFeed(const ScriptFeed&) = delete;  // the reader points into the script
  ScriptFeed& operator=(const ScriptFeed&) = delete;

  void present(const Framebuffer& frame) override;
  std::optional<Key> waitKey(int timeoutMs = -1) override;
  std::optional<Key> pollKey() override;
  void queueTone(double hz, double ticks) override;
  // Quiet, it says its own progress below (at each delivery, and at the hand-over); else it
  // passes a replay's progress from above.
  void replayProgress(std::size_t done, std::size_t total) override;

  // Whether the program has asked for a key after the last one of the script.
  bool handedOver() const { return handedOver_; }

 private:
  // Whether a key of the script is still to come: in the buffer or in a later delivery.
  bool scriptLeft() const;
  void handOver();

  Device& inner_;
  KeyScript script_;
  KeyScript::Reader reader_;  // over script_: the next delivery
  bool quiet_;
  std::deque<Key> buffer_;
  const Framebuffer* frame_ = nullptr;
  bool handedOver_ = false;
};

}  // namespace cuchilla

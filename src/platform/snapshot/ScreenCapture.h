// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Print Screen in the window: the screen as it is saved as NAME.png and NAME.txt (the
// headless snapshot's two files) in the pictures folder, with a short note on the message
// stream. The key is handled here and never reaches the program, as on the classic machine,
// where the system took it before any program saw it.
#include <filesystem>
#include <optional>
#include <ostream>

#include "platform/Device.h"

namespace cuchilla {

// $XDG_PICTURES_DIR/cuchilla (an absolute path; a relative one is ignored), else
// ~/Pictures/cuchilla; nothing when neither variable is set.
std::optional<std::filesystem::path> picturesFolder();

class ScreenCapture final : public Device {
 public:
  ScreenCapture(Device& inner, std::optional<std::filesystem::path> folder, std::ostream& messages)
      : inner_(inner), folder_(std::move(folder)), messages_(messages) {}

  void present(const Framebuffer& frame) override {
    frame_ = &frame;
    inner_.present(frame);
  }
  std::optional<Key> waitKey(int timeoutMs = -1) override;
  std::optional<Key> pollKey() override;
  void queueTone(double hz, double ticks) override { inner_.queueTone(hz, ticks); }

 private:
  // Saves the screen when key is Print Screen; returns whether it was.
  bool captured(const std::optional<Key>& key);

  Device& inner_;
  std::optional<std::filesystem::path> folder_;
  std::ostream& messages_;
  const Framebuffer* frame_ = nullptr;
};

}  // namespace cuchilla

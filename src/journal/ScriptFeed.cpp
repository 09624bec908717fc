// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/ScriptFeed.h"

namespace cuchilla {

void ScriptFeed::present(const Framebuffer& frame) {
  frame_ = &frame;
  if (!quiet_ || handedOver_) inner_.present(frame);
}

std::optional<Key> ScriptFeed::waitKey(int timeoutMs) {
  if (buffer_.empty() && reader_.next()) {
    buffer_.push_back(reader_.key());
    while (const std::optional<Key> ahead = reader_.nextAhead()) buffer_.push_back(*ahead);
    // (The end is said once, at the hand-over.)
    if (quiet_ && reader_.position() < script_.packedSize())
      inner_.replayProgress(reader_.position(), script_.packedSize());
  }
  if (!buffer_.empty()) return pollKey();
  handOver();
  return inner_.waitKey(timeoutMs);
}

std::optional<Key> ScriptFeed::pollKey() {
  if (!buffer_.empty()) {
    const Key key = buffer_.front();
    buffer_.pop_front();
    return key;
  }
  if (scriptLeft()) return std::nullopt;
  handOver();
  return inner_.pollKey();
}

bool ScriptFeed::scriptLeft() const {
  if (!buffer_.empty()) return true;
  KeyScript::Reader probe = reader_;
  return probe.next();
}

void ScriptFeed::queueTone(double hz, double ticks) {
  if (!quiet_ || handedOver_) inner_.queueTone(hz, ticks);
}

void ScriptFeed::replayProgress(std::size_t done, std::size_t total) {
  if (!quiet_) inner_.replayProgress(done, total);
}

void ScriptFeed::handOver() {
  if (handedOver_) return;
  handedOver_ = true;
  if (!quiet_) return;
  inner_.replayProgress(script_.packedSize(), script_.packedSize());
  if (frame_) inner_.present(*frame_);
}

}  // namespace cuchilla

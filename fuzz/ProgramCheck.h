// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The whole program, typed into from any bytes: it must end by menu choice 5, or by a
// fatal run-time error of the three the console reports (whose report then runs), or wait
// for a key when the bytes have run out; nothing else may come out of it.
//
// One byte is one key: printable ASCII and the bytes 0x80..0xFF (the Latin-1 letters) are
// characters, 0x0A is Enter, 0x08 Backspace, 0x09 Tab, 0x1B Esc, 0x7F the character 127;
// 0x01 types the next key ahead, together with the one before it; the other control
// bytes are the extended keys. So a key script without names in braces is an input as it
// stands.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "app/Run.h"
#include "platform/Device.h"
#include "platform/Key.h"

namespace cuchilla::fuzz {

namespace program {

// The headless run's timing without its files: a key enters the keyboard buffer only when
// the program waits for one and the buffer is empty, with the keys typed ahead with it.
class TypingDevice : public Device {
 public:
  explicit TypingDevice(std::string_view bytes) {
    static const Key kExtended[] = {keys::functionKey(1),
                                    keys::functionKey(2),
                                    keys::functionKey(3),
                                    keys::functionKey(4),
                                    keys::functionKey(5),
                                    keys::functionKey(6),
                                    keys::functionKey(7),
                                    keys::functionKey(8),
                                    keys::functionKey(9),
                                    keys::functionKey(10),
                                    keys::functionKey(11),
                                    keys::functionKey(12),
                                    Key::extendedKey(keys::kScanUp),
                                    Key::extendedKey(keys::kScanDown),
                                    Key::extendedKey(keys::kScanLeft),
                                    Key::extendedKey(keys::kScanRight),
                                    Key::extendedKey(keys::kScanHome),
                                    Key::extendedKey(keys::kScanEnd),
                                    Key::extendedKey(keys::kScanPgUp),
                                    Key::extendedKey(keys::kScanPgDn),
                                    Key::extendedKey(keys::kScanIns),
                                    Key::extendedKey(keys::kScanDel)};
    bool ahead = false;
    std::size_t extended = 0;
    for (const char byte : bytes) {
      const auto b = static_cast<unsigned char>(byte);
      if (b == 0x01) {
        ahead = !steps_.empty();
        continue;
      }
      Key key;
      if (b == 0x0A) {
        key = keys::kEnter;
      } else if (b == 0x08 || b == 0x09 || b == 0x1B || b >= 0x20) {
        key = Key::character(b);
      } else {
        key = kExtended[extended++ % std::size(kExtended)];
      }
      if (ahead) {
        steps_.back().push_back(key);
      } else {
        steps_.push_back({key});
      }
      ahead = false;
    }
  }

  void present(const Framebuffer&) override {}
  std::optional<Key> waitKey(int) override {
    if (buffer_.empty()) {
      if (next_ == steps_.size()) throw RunEnded{RunEnd::ScriptOut};
      const std::vector<Key>& step = steps_[next_++];
      buffer_.insert(buffer_.end(), step.begin(), step.end());
    }
    return pollKey();
  }
  std::optional<Key> pollKey() override {
    if (buffer_.empty()) return std::nullopt;
    const Key key = buffer_.front();
    buffer_.pop_front();
    return key;
  }
  void queueTone(double, double) override {}

 private:
  std::vector<std::vector<Key>> steps_;  // a key and the keys typed ahead with it
  std::size_t next_ = 0;
  std::deque<Key> buffer_;
};

}  // namespace program

inline std::string checkProgram(std::string_view bytes) {
  using namespace program;
  TypingDevice device(bytes);
  try {
    const RunEnd end = runOn(device);
    if (end != RunEnd::Finished && end != RunEnd::Fatal && end != RunEnd::ScriptOut)
      return "the program ended as no run of typed keys can";
  } catch (const std::exception& error) {
    return std::string("the program ended by an error of its own: ") + error.what();
  } catch (...) {
    return "the program ended by something thrown";
  }
  return {};
}

}  // namespace cuchilla::fuzz

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/headless/HeadlessDevice.h"

#include <charconv>
#include <stdexcept>
#include <utility>

#include "platform/snapshot/Snapshot.h"

namespace cuchilla {

namespace {

// The shortest text that reads back as the same double: 500 -> "500", 0.5 -> "0.5".
std::string shortest(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

}  // namespace

HeadlessDevice::HeadlessDevice(KeyScript script, std::filesystem::path outDir)
    : script_(std::move(script)), folder_(std::move(outDir)) {}

std::optional<Key> HeadlessDevice::waitKey(int /*timeoutMs*/) {
  folder_.writeTones();
  if (std::optional<Key> key = pollKey()) return key;
  if (exhausted_ || !reader_.next()) {
    // After the script's last delivery: its final snaps once, then the last screen.
    if (!exhausted_) {
      while (const auto name = reader_.nextSnap()) saveScreen(*name);
      exhausted_ = true;
    }
    saveScreen("last");
    throw RunEnded{RunEnd::ScriptOut};
  }
  while (const auto name = reader_.nextSnap()) saveScreen(*name);
  delivered_ = reader_.key();
  return pollKey();
}

std::optional<Key> HeadlessDevice::pollKey() {
  if (delivered_) return std::exchange(delivered_, std::nullopt);
  return reader_.nextAhead();
}

void HeadlessDevice::queueTone(double hz, double ticks) {
  folder_.appendTone(shortest(hz) + ' ' + shortest(ticks) + '\n');
}

namespace {

// The blank start-up screen, saved when a snapshot comes before the program presents its
// first frame; made only then.
const Framebuffer& blankScreen() {
  static const Framebuffer blank;
  return blank;
}

}  // namespace

void HeadlessDevice::saveScreen(std::string_view name) const {
  if (kToneLogSnap.matches(name)) {
    throw std::invalid_argument("the snap \"" + std::string(name) +
                                "\" would replace the tone log");
  }
  saveSnapshot(frame_ ? *frame_ : blankScreen(), folder_.path(), name);
}

}  // namespace cuchilla

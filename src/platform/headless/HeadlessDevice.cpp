#include "platform/headless/HeadlessDevice.h"

#include <charconv>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "platform/headless/Snapshot.h"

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
    : script_(std::move(script)), outDir_(std::move(outDir)) {
  std::error_code error;
  std::filesystem::create_directories(outDir_, error);
  if (error || !std::filesystem::is_directory(outDir_)) {
    throw std::runtime_error("cannot create the output folder " + outDir_.string() +
                             (error ? ": " + error.message() : ""));
  }
  const std::filesystem::path tonesPath = outDir_ / "tones.txt";
  tones_.open(tonesPath, std::ios::binary | std::ios::trunc);
  if (!tones_) throw std::runtime_error("cannot write " + tonesPath.string());
}

std::optional<Key> HeadlessDevice::waitKey(int /*timeoutMs*/) {
  if (buffer_.empty()) {
    if (nextStep_ == script_.steps.size()) {
      if (!finalSnapsSaved_) {
        for (const std::string& name : script_.finalSnaps) saveScreen(name);
        finalSnapsSaved_ = true;
      }
      saveScreen("last");
      throw ScriptExhausted{};
    }
    const ScriptStep& step = script_.steps[nextStep_++];
    for (const std::string& name : step.snaps) saveScreen(name);
    buffer_.push_back(step.key);
    buffer_.insert(buffer_.end(), step.ahead.begin(), step.ahead.end());
  }
  return pollKey();
}

std::optional<Key> HeadlessDevice::pollKey() {
  if (buffer_.empty()) return std::nullopt;
  const Key key = buffer_.front();
  buffer_.pop_front();
  return key;
}

void HeadlessDevice::queueTone(double hz, double ticks) {
  tones_ << shortest(hz) << ' ' << shortest(ticks) << '\n';
  tones_.flush();
  if (!tones_) throw std::runtime_error("cannot write " + (outDir_ / "tones.txt").string());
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
  saveSnapshot(frame_ ? *frame_ : blankScreen(), outDir_, name);
}

}  // namespace cuchilla

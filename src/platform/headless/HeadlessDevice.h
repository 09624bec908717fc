#pragma once
// The device of tests and scripted runs: no window and no audio. Keys come from a key
// script, the screen is saved on request, tones are logged. Everything is written into
// one output folder:
//
//   NAME.txt, NAME.png  the screen at a {snap NAME} of the script (see Snapshot.h)
//   last.txt, last.png  the screen when the script ran out while the program waited
//   tones.txt           one line "HZ TICKS" per tone, in order; empty when none sounded
//
// Timing: a key reaches the keyboard buffer only when the program waits for a key and the
// buffer is empty. Then the snaps due are saved (the screen as last presented) and the
// next key of the script enters the buffer, with the keys typed ahead with it. A poll
// takes only what is already in the buffer; it never advances the script.
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/Framebuffer.h"
#include "platform/Device.h"
#include "platform/headless/KeyScript.h"

namespace cuchilla {

// Thrown out of a wait when the script has run out; the program then ends with status 3.
struct ScriptExhausted {};

class HeadlessDevice : public Device {
 public:
  // Creates outDir if missing and an empty outDir/tones.txt. Throws std::runtime_error
  // naming the path when either cannot be made.
  HeadlessDevice(KeyScript script, std::filesystem::path outDir);

  void present(const Framebuffer& frame) override { frame_ = &frame; }
  // The time-out is not waited for: the script's next key is there at once. When the script
  // has run out, any wait saves last.txt and last.png and throws ScriptExhausted.
  std::optional<Key> waitKey(int timeoutMs = -1) override;
  std::optional<Key> pollKey() override;
  void queueTone(double hz, double ticks) override;

  const std::filesystem::path& outDir() const { return outDir_; }

 private:
  void saveScreen(std::string_view name) const;

  KeyScript script_;
  std::filesystem::path outDir_;
  std::size_t nextStep_ = 0;
  bool finalSnapsSaved_ = false;
  std::deque<Key> buffer_;
  const Framebuffer* frame_ = nullptr;
  std::ofstream tones_;
};

}  // namespace cuchilla

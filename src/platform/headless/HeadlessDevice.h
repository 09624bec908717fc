// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The headless device.
//   does:  no window and no audio; keys come from a key script, the screen is saved on
//          request, tones are logged (the tests and `cuchilla --headless`)
//   ends:  RunEnded{ScriptOut} from a wait once the script has run out, after saving
//          last.txt and last.png; a file that cannot be written is WriteError, a folder
//          that cannot be had FolderError
//   status (HeadlessRun.h): Finished 0, Fatal 1, ScriptOut 3, FolderError 2, WriteError 4
//
// Everything is written into one output folder:
//
//   NAME.txt, NAME.png  the screen at a {snap NAME} of the script (see Snapshot.h)
//   last.txt, last.png  the screen when the script ran out while the program waited
//   tones.txt           one line "HZ TICKS" per tone, in order; empty when none sounded
//
// The tone log takes the lines of the tones sounded since the last wait for a key at the
// next wait, and the last ones when the run ends (writeTones), each time in one write: a
// run stopped by a signal in between loses the tones of the screen it was drawing.
// Each file is written whole under a temporary name and renamed into place, and the folder
// is locked against a second run while the device lives (OutputFolder.h).
//
// Timing: a key reaches the keyboard buffer only when the program waits for a key and the
// buffer is empty. Then the snaps due are saved (the screen as last presented) and the
// next key of the script enters the buffer, with the keys typed ahead with it. A poll
// takes only what is already in the buffer; it never advances the script. The buffer is
// the script's own delivery, read in place.
#include <filesystem>
#include <optional>

#include "platform/Device.h"
#include "platform/Framebuffer.h"
#include "platform/KeyScript.h"
#include "platform/headless/OutputFolder.h"

namespace cuchilla {

class HeadlessDevice : public Device {
 public:
  // {snap tones} would save over the tone log: the headless run's scripts refuse it.
  static constexpr ReservedSnapName kToneLogSnap{"tones", "el registro de tonos"};
  static_assert(std::string_view(OutputFolder::kToneLog) == "tones.txt");

  // Creates outDir if missing, locks it and starts an empty outDir/tones.txt. Throws
  // FolderError when the folder cannot be made or another run holds it, WriteError when
  // the tone log cannot be made. The script holds no snap of kToneLogSnap's name (parsed
  // with it); such a snap would be std::invalid_argument when it is due.
  HeadlessDevice(KeyScript script, std::filesystem::path outDir);

  void present(const Framebuffer& frame) override { frame_ = &frame; }
  // The time-out is not waited for: the script's next key is there at once. When the script
  // has run out, any wait saves last.txt and last.png and throws RunEnded{ScriptOut}. A file
  // that cannot be written, the tone log included, is WriteError.
  std::optional<Key> waitKey(int timeoutMs = -1) override;
  std::optional<Key> pollKey() override;
  void queueTone(double hz, double ticks) override;
  // Writes the tone lines not yet in the log: when the program has ended. WriteError when
  // the log cannot take them.
  void writeTones() { folder_.writeTones(); }

  const std::filesystem::path& outDir() const { return folder_.path(); }

 private:
  void saveScreen(std::string_view name) const;

  KeyScript script_;
  KeyScript::Reader reader_{script_};
  OutputFolder folder_;
  std::optional<Key> delivered_;  // the delivery's own key, until taken; then reader_'s ahead
  bool exhausted_ = false;
  const Framebuffer* frame_ = nullptr;
};

}  // namespace cuchilla

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The browser device.
//   does:  the emulated screen on the page's canvas, the keyboard read from the page's key
//          events, the speaker as Web Audio square waves
//   ends:  RunEnded{Resume} from a wait or a poll once the page's "Resume" is pressed
//   status: none (the page has no exit status); Finished and Fatal wait for "Start again",
//          Resume replays the last journal (page/PageMain.cpp)
// The page's side lives in device.js (bundled into the JavaScript glue); this class only
// hands it frames and tones and takes its keys.
//
// A blocking wait suspends the program (Emscripten's Asyncify) until the page has a key or
// the time-out has passed: nothing runs in the page while the program waits. A wait or a
// poll throws RunEnded{Resume} once the page's "Resume" has been pressed.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/Device.h"

namespace cuchilla {

class WebDevice final : public Device {
 public:
  // Draws the frame on the canvas at once (its backing store sized to the mode) and moves
  // the page's cursor element to the frame's line-input cursor.
  void present(const Framebuffer& frame) override;
  std::optional<Key> waitKey(int timeoutMs = -1) override;
  std::optional<Key> pollKey() override;
  // Dropped until the operator's first key has started the page's audio.
  void queueTone(double hz, double ticks) override;
  // Every kBreathMs of a replay the program gives way to the page (its events, its drawing)
  // for a moment, the page showing how far the replay is; its end takes that away.
  static constexpr double kBreathMs = 50;
  void replayProgress(std::size_t done, std::size_t total) override;

  // Shows the page's "Resume" button for journal, or hides it (the page hides it itself once
  // pressed).
  void offerResume(bool offered, const std::string& journal = {});

  // One writer per journal across the page's tabs: the page holds each journal a tab writes
  // (device.js). The run's journal: a new one's name, held from now on (the run's first wait
  // is answered once the hold is taken), or empty for a resumed one (held by the page when
  // "Resume" was pressed).
  void holdJournalOfRun(const std::string& journal);
  void letJournalGo(const std::string& journal);
  // Whether the run that just gave way (RunEnded{Resume}) did so because another tab had
  // taken its new journal's name first, rather than for "Resume"; asking clears it.
  bool takeNameTaken();
  // The journals other tabs hold, as the page last knew (at once: nothing waits).
  std::set<std::string> journalsHeldElsewhere();

  // Marks the program ended (the canvas keeps the last screen) and suspends until the
  // operator asks the page to start again; the page's keys typed meanwhile are dropped.
  void waitForStartAgain();

 private:
  // The frame last presented, as the canvas takes it: pixels the size of the largest mode
  // presented so far, left uninitialised until a frame is written (every pixel is).
  std::unique_ptr<std::uint32_t[]> rgba_;
  std::size_t rgbaPixels_ = 0;
  double replayBreathAt_ = -1;  // emscripten_get_now() at the replay's last breath
};

}  // namespace cuchilla

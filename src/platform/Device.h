// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device behind the emulated screen, keyboard and speaker. Three devices exist:
//
//   platform/sdl       a real SDL2 window with sound, loaded as a module when a window is
//                      asked for (the window, `cuchilla` without --headless)
//   platform/headless  no window, no sound: keys from a key script, screens saved on request,
//                      tones logged (the tests and `cuchilla --headless`)
//   platform/web       the web page's canvas, key events and Web Audio (the WebAssembly build)
//
// The interface is kept narrow on purpose: present a frame, wait for a key (with an optional
// time-out), poll for a key, queue a tone. A device ends a run in one way only: by throwing
// RunEnded out of a wait or a poll.
#include <cstddef>
#include <optional>

#include "platform/Key.h"

namespace cuchilla {

class Framebuffer;

// The clock ticks that measure a tone's duration.
constexpr double kTicksPerSecond = 18.2;

// Every way a run of the program ends. The program itself ends Finished or Fatal; a device
// ends it with the other three.
enum class RunEnd {
  Finished,   // menu choice 5
  Fatal,      // a fatal run-time error, reported on the screen
  Closed,     // the operator closed the window, or SIGINT or SIGTERM came
  ScriptOut,  // the keys ran out while the program waited for one (a key script, a replay)
  Resume,     // the page's "Resume": the run gives way to the last journal, replayed
};

// Thrown out of a wait or a poll by a device whose run ends there (Closed, ScriptOut or
// Resume); the program does not catch it.
struct RunEnded {
  RunEnd end;
};

class Device {
 public:
  virtual ~Device() = default;

  // The screen as it stands now. The device may keep the reference until the next call
  // and show the frame whenever it needs to (a window that is exposed or resized).
  virtual void present(const Framebuffer& frame) = 0;

  // Blocks until a key is in the keyboard buffer and takes it. timeoutMs < 0 waits for
  // ever; otherwise nothing is returned once the time is up.
  virtual std::optional<Key> waitKey(int timeoutMs = -1) = 0;

  // Takes the key at the front of the keyboard buffer, if there is one; never blocks.
  virtual std::optional<Key> pollKey() = 0;

  // Appends a square-wave tone: hz for ticks clock ticks of 1/18.2 s. Tones play one after
  // another, each in full.
  virtual void queueTone(double hz, double ticks) = 0;

  // A quiet replay (a resumed journal, which shows nothing) has gone through done of its
  // total: called as it goes, and once with done == total at its end. A device whose page
  // must not stand still meanwhile lets it breathe here and shows how far the replay is.
  virtual void replayProgress(std::size_t done, std::size_t total) {
    static_cast<void>(done);
    static_cast<void>(total);
  }
};

}  // namespace cuchilla

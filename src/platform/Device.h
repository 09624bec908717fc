// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device behind the emulated screen, keyboard and speaker. Two devices exist:
// a real SDL2 window (platform/sdl) and the headless device of tests and scripts
// (platform/headless). The interface is kept narrow on purpose: present a frame,
// wait for a key (with an optional time-out), poll for a key, queue a tone.
#include <optional>

#include "platform/Key.h"

namespace cuchilla {

class Framebuffer;

// The clock ticks that measure a tone's duration.
constexpr double kTicksPerSecond = 18.2;

// Thrown out of a wait when the operator closes the window: the program ends with status 0.
struct ProgramClosed {};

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
};

}  // namespace cuchilla

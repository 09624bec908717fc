// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's speaker: tones as square waves queued to an SDL audio device.
//
// An open device keeps SDL's audio thread feeding it, silence included, even while
// paused, and some audio drivers look for new devices every 100 ms while SDL's audio is
// initialised at all; so audio is up only while tones play: opened, paused, for the first
// tone, unpaused once the tone is queued, shut down when the queue has run dry. The
// window's first frame never waits for it.
//
// Without a sound device the program says so in one line of standard error, once, and
// plays nothing from then on; what the audio libraries print while SDL looks for a device
// (a page of "ALSA lib ..." lines) is kept off standard error.
#include <SDL.h>

#include <cstdint>

namespace cuchilla {

class SdlAudio {
 public:
  SdlAudio() = default;
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // Appends a tone of hz (0: a rest) lasting ticks of 1/18.2 s.
  void queueTone(double hz, double ticks);

  // Closes the device once the queued sound has played out; now in ms (SDL_GetTicks64).
  void service(Uint64 now);
  // Ms at which service has work, UINT64_MAX when there is none.
  Uint64 nextWake(Uint64 now) const;

 private:
  bool open();
  void close();

  bool sound_ = true;             // false once no device could be opened
  SDL_AudioDeviceID device_ = 0;  // open while tones play
  Uint64 endsAt_ = 0;             // ms: when the queued sound should have played out
};

}  // namespace cuchilla

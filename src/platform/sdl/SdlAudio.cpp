// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sdl/SdlAudio.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace cuchilla {

namespace {

constexpr int kSampleRate = 44100;
constexpr Uint16 kBufferSamples = 512;
constexpr Sint16 kAmplitude = 6000;  // of 32767: audible, not loud
constexpr double kTicksPerSecond = 18.2;
// Time after the expected end of the queued sound before the device is closed: enough
// for the device's own buffer to play out.
constexpr Uint64 kSlackMs = 250;

// Sends standard error to /dev/null while it lives: the audio libraries under SDL write
// their own diagnostics there while looking for a device, which SDL_GetError sums up.
class QuietStandardError {
 public:
  QuietStandardError() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  ~QuietStandardError() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace

SdlAudio::~SdlAudio() {
  if (device_ != 0) close();
}

bool SdlAudio::open() {
  bool opened = false;
  {
    QuietStandardError quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      SDL_AudioSpec wanted{};
      wanted.freq = kSampleRate;
      wanted.format = AUDIO_S16SYS;
      wanted.channels = 1;
      wanted.samples = kBufferSamples;
      wanted.callback = nullptr;  // queued with SDL_QueueAudio
      // Without allowed changes SDL converts to whatever the hardware takes.
      device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
      opened = device_ != 0;
      if (!opened) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
  }
  if (!opened) {
    std::fprintf(stderr, "cuchilla: sin sonido: %s\n", SDL_GetError());
    sound_ = false;
  }
  return opened;
}

void SdlAudio::close() {
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::queueTone(double hz, double ticks) {
  if (!sound_ || !(ticks > 0)) return;
  const auto samples =
      static_cast<std::size_t>(std::llround(ticks / kTicksPerSecond * kSampleRate));
  if (samples == 0) return;
  std::vector<Sint16> wave(samples, 0);
  if (hz > 0) {
    const double period = kSampleRate / hz;  // samples per cycle
    for (std::size_t i = 0; i < samples; ++i) {
      wave[i] = std::fmod(static_cast<double>(i), period) < period / 2 ? kAmplitude : -kAmplitude;
    }
  }
  if (device_ == 0 && !open()) return;
  if (SDL_QueueAudio(device_, wave.data(), static_cast<Uint32>(samples * sizeof(Sint16))) != 0) {
    return;
  }
  const Uint64 now = SDL_GetTicks64();
  endsAt_ = std::max(endsAt_, now) + samples * 1000 / kSampleRate;
  SDL_PauseAudioDevice(device_, 0);
}

void SdlAudio::service(Uint64 now) {
  if (device_ != 0 && now >= endsAt_ + kSlackMs && SDL_GetQueuedAudioSize(device_) == 0) close();
}

Uint64 SdlAudio::nextWake(Uint64 now) const {
  if (device_ == 0) return std::numeric_limits<Uint64>::max();
  return std::max(endsAt_, now) + kSlackMs;
}

}  // namespace cuchilla

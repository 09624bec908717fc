// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every key that reaches the program, appended to a journal in the key-script notation, so
// that the headless run (or a resume) types the same keys at the same waits:
//
//   a key taken by a wait          its notation ('5', "\n" for Enter, {Esc}, ...)
//   a key taken by a poll          {ahead}KEY{/ahead}: typed ahead, it reaches the keyboard
//                                  buffer together with the key before it, so the replay's
//                                  poll finds it (the reduction's dropped keystroke)
//
// Each key is handed to the store as soon as the program takes it, and made durable at
// once: a closed window, a kill or a crash loses no key the program has seen.
//
// A poll that found nothing and a later poll that finds a key, with no wait between them,
// cannot be written in the notation; the program never polls twice without a wait.
#include "journal/JournalStore.h"
#include "platform/Device.h"

namespace cuchilla {

class JournalingDevice final : public Device {
 public:
  // keysBefore: whether the journal already holds keys (a resumed journal), so that a key
  // typed ahead may join the last of them.
  JournalingDevice(Device& inner, JournalStore& store, bool keysBefore = false)
      : inner_(inner), store_(store), haveStep_(keysBefore) {}

  void present(const Framebuffer& frame) override { inner_.present(frame); }
  std::optional<Key> waitKey(int timeoutMs = -1) override;
  std::optional<Key> pollKey() override;
  void queueTone(double hz, double ticks) override { inner_.queueTone(hz, ticks); }
  void replayProgress(std::size_t done, std::size_t total) override {
    inner_.replayProgress(done, total);
  }

 private:
  Device& inner_;
  JournalStore& store_;
  bool haveStep_;
};

}  // namespace cuchilla

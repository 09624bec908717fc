// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/JournalingDevice.h"

#include "platform/KeyScript.h"

namespace cuchilla {

std::optional<Key> JournalingDevice::waitKey(int timeoutMs) {
  const std::optional<Key> key = inner_.waitKey(timeoutMs);
  if (key) {
    store_.appendKeys(keyNotation(*key), true);
    haveStep_ = true;
  }
  return key;
}

std::optional<Key> JournalingDevice::pollKey() {
  const std::optional<Key> key = inner_.pollKey();
  if (key) {
    // {ahead} needs a key to join; before any key a polled key is a key of its own.
    store_.appendKeys(haveStep_ ? "{ahead}" + keyNotation(*key) + "{/ahead}" : keyNotation(*key),
                      true);
    haveStep_ = true;
  }
  return key;
}

}  // namespace cuchilla

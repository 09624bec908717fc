// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a call into the program or a device ended the run, for tests.
#include <gtest/gtest.h>

#include <optional>

#include "platform/Device.h"

namespace cuchilla::testing {

// The end a device threw out of fn; nothing when fn returned.
template <typename Fn>
std::optional<RunEnd> runEndOf(Fn&& fn) {
  try {
    fn();
  } catch (const RunEnded& ended) {
    return ended.end;
  }
  return std::nullopt;
}

// Runs fn and expects the script to run out while the program waits for a key.
template <typename Fn>
void runUntilScriptEnds(Fn&& fn) {
  EXPECT_EQ(runEndOf(fn), RunEnd::ScriptOut);
}

}  // namespace cuchilla::testing

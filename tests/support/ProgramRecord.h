// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A test record as the program writes it: the worked example run headless with a journal,
// and Y changed to 2 at the graph's prompt, so that the record holds two entries that
// differ (Y 1, then Y 2).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/Run.h"

namespace cuchilla::testing {

inline constexpr const char* kTwoEntriesScript =
    "\n200\n1000\n3\n-1\n40\n70\n100\n0\n1.2\n2.6\n\n1x2x2\n5\n";

// Runs the program into the test's own folder and returns the path of the record it wrote
// (JOURNAL.json beside the journal).
inline std::filesystem::path programRecord() {
  const std::filesystem::path dir = testOutDir();
  std::filesystem::create_directories(dir.parent_path());
  const std::string keys = dir.string() + ".script", journal = dir.string() + ".journal";
  std::ofstream(keys, std::ios::binary) << kTwoEntriesScript;
  const ScriptRun run = runBinary(
      "--headless --keys '" + keys + "' --out '" + dir.string() + "' --journal '" + journal + "'",
      dir);
  EXPECT_EQ(run.status, 0) << run.stderrText;
  return journal + ".json";
}

}  // namespace cuchilla::testing

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A test record as the program writes it, by a headless run with a journal: the worked
// example, then (menu choice 4) a sphere of 150 mm, f = 900 mm, in 4 zones of outer radii
// 30, 50, 65 and 75 mm read 0, 0.1, 0.2 and 0.3, so that the record holds two entries
// that differ.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/Run.h"

namespace cuchilla::testing {

inline constexpr const char* kTwoEntriesScript =
    "\n200\n1000\n3\n-1\n40\n70\n100\n0\n1.2\n2.6\n\n"
    "4150\n900\n4\n0\n30\n50\n65\n75\n0\n0.1\n0.2\n0.3\n\n5\n";

// Runs the program into the test's own folder and returns the path of the record it wrote
// (JOURNAL.json beside the journal).
inline std::filesystem::path programRecord() {
  const std::filesystem::path dir = testOutDir();
  std::filesystem::create_directories(dir.parent_path());
  const std::string keys = dir.string() + ".script", journal = dir.string() + ".journal";
  std::ofstream(keys, std::ios::binary) << kTwoEntriesScript;
  // A new journal each time: --journal continues none that exists.
  std::filesystem::remove(journal);
  std::filesystem::remove(journal + ".json");
  const ScriptRun run = runBinary(
      "--headless --keys '" + keys + "' --out '" + dir.string() + "' --journal '" + journal + "'",
      dir);
  EXPECT_EQ(run.status, 0) << run.stderrText;
  return journal + ".json";
}

}  // namespace cuchilla::testing

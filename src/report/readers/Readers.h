// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two inputs of cuchilla-report: a hand-written TOML file and the JSON test record of
// the interactive program. Bad input throws InputError naming the file, the line and the
// field, and the reader checks everything the reduction needs (validate()).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "report/model/TestInput.h"

namespace cuchilla::report {

// The TOML text of `origin` (the name messages give).
TestInput readToml(std::string_view text, const std::string& origin);

// The test of a TOML file that holds other keys too (`extra`, left to the caller): the
// reading sets may be missing (then `sets` is empty).
TestInput readTomlTest(std::string_view text, const std::string& origin,
                       std::vector<std::string> extra);

// Which entries of a test record are the reading sets of the test reported.
enum class RecordSets {
  // The entry alone: one set (the command line's default).
  Entry,
  // The entry and the entries just before it that measured the same mirror (the same
  // diameter, radius of curvature, conic and zones: new readings typed with menu choice 3),
  // in the record's order, named "set 1", "set 2" ... when there are several. An entry whose
  // readings are those of the entry after it is the same set reduced again (a new
  // magnification of the graph), not another set. The page's default.
  SameMirror,
};

// Entry `entry` (1-based; 0 the last) of a test record: millimetres, a moving source,
// r0 = 0, 560 nm, its reading sets as `sets` says. A field of the record is named by its
// path (entries[2].inputs.readings[3]); the line is given for a syntax error. The record is
// parsed once, whatever the number of entries read.
TestInput readRecord(std::string_view text, const std::string& origin, int entry = 0,
                     RecordSets sets = RecordSets::Entry);
// Every entry of a test record, in order.
std::vector<TestInput> readRecordEntries(std::string_view text, const std::string& origin);

// The text of the input file at `path` (common/InputFile: a regular file, opened without
// blocking, at most kMaxInputText bytes); InputError naming it when it is not one,
// `folderProblem` when it is a folder ("is a folder, not a test file").
inline constexpr std::size_t kMaxInputText = std::size_t(64) << 20;
std::string readInputText(const std::string& path, const char* folderProblem);

// The file at `path`: a record when its name ends in .json, TOML otherwise. An unreadable
// file is an InputError too.
TestInput readTestFile(const std::string& path, int entry = 0, RecordSets sets = RecordSets::Entry);
// Every test the file holds: a TOML test, or every entry of a record.
std::vector<TestInput> readTestFileEntries(const std::string& path);

}  // namespace cuchilla::report

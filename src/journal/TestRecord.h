// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The test record: the history of one journal's reductions as JSON, for the report program,
// a spreadsheet or a script. Its shape is documented in docs/test-record.md and checked by
// docs/test-record.schema.json:
//
//   {"format": "cuchilla-test-record", "version": 2, "program": "cuchilla 1.0.0",
//    "journal": "2026-12-24T21-05-33",
//    "entries": [{"inputs": {...}, "results": {...}}, ...]}
//
// one entry per reduction, in order. Every number is the program's single-precision value
// written in the fewest digits that read back as that same value.
#include <string>
#include <vector>

#include "reduction/FoucaultTest.h"

namespace cuchilla {

class TestRecord {
 public:
  static constexpr const char* kFormat = "cuchilla-test-record";
  // 2 since results.lambdaFraction became results.lambda_fraction (docs/test-record.md).
  static constexpr int kFormatVersion = 2;

  explicit TestRecord(std::string journalName) : journalName_(std::move(journalName)) {}

  // One more entry: the inputs and results of the test as the reduction has just left it.
  void add(const FoucaultTest& test);
  std::size_t entryCount() const { return entries_.size(); }

  // The whole record: the header's fields a line each, then one entry a line; a line feed
  // at the end.
  std::string json() const;

 private:
  std::string journalName_;
  std::vector<std::string> entries_;  // each entry's JSON, compact
};

}  // namespace cuchilla

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A mirror's history and the change between two tests, as text for the terminal and as
// JSON (formats "cuchilla-history" and "cuchilla-compare", version 1; the fields are listed
// in docs/report.md). The figures of each test are the objects of the report's own JSON.
#include <ostream>
#include <string>

#include "report/model/History.h"

namespace cuchilla::report {

inline constexpr int kHistoryJsonVersion = 1;

// The name a test is shown by: its file, and "#K" after it for entry K of a record.
std::string testName(const HistoryTest& test);

void writeHistoryText(const History& history, std::ostream& out);
void writeHistoryJson(const History& history, std::ostream& out);

// a and b: the two tests, in the order asked for; change: compareProfiles(a, b).
void writeCompareText(const HistoryTest& a, const HistoryTest& b, const ProfileChange& change,
                      std::ostream& out);
void writeCompareJson(const HistoryTest& a, const HistoryTest& b, const ProfileChange& change,
                      std::ostream& out);

}  // namespace cuchilla::report

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The three forms of the report: text for the terminal (the summary first, then the zone
// table and the sets), CSV (the zone table) and JSON (format "cuchilla-report", version 1;
// its fields are listed in docs/report.md).
#include <ostream>

#include "report/ReportReduction.h"

namespace cuchilla::report {

inline constexpr int kJsonVersion = 1;

void writeText(const Report& report, std::ostream& out);
void writeCsv(const Report& report, std::ostream& out);
void writeJson(const Report& report, std::ostream& out);

}  // namespace cuchilla::report

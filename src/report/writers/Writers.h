// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The three forms of the report: text for the terminal (the summary first, then the zone
// table and the sets), CSV (the zone table) and JSON (format "cuchilla-report", version 2;
// its fields are listed in docs/report.md), and the table that names them.
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "report/model/ReportReduction.h"

namespace cuchilla::report {

inline constexpr int kJsonVersion = 2;

void writeText(const Report& report, std::ostream& out);
void writeCsv(const Report& report, std::ostream& out);
void writeJson(const Report& report, std::ostream& out);

// The JSON report as writeJson writes it, as a string (the web page's, which has no streams).
std::string jsonReport(const Report& report);
// The CSV zone table as writeCsv writes it, as a string.
std::string csvReport(const Report& report);

// One form of the report: the name --format gives it, the extension of its files and the
// function that writes it.
struct Writer {
  std::string_view name;
  std::string_view extension;
  void (*write)(const Report&, std::ostream&);
};

// Every form, the default (text) first.
std::span<const Writer> writers();

// The form named `name`, or none.
const Writer* findWriter(std::string_view name);

}  // namespace cuchilla::report

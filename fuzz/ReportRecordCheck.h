// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What cuchilla-report must do with any bytes as a JSON test record: read an entry of it or
// refuse it with a message that names the file, a field and a problem (and a line of the
// text, or none); never fail otherwise. An entry it reads keeps the properties of any test
// read (ReportTomlCheck.h): figures in their order, three printed forms. The entry asked
// for is the last, then the first, as `--entry` asks.
#include <exception>
#include <string>
#include <string_view>

#include "ReportTomlCheck.h"

namespace cuchilla::fuzz {

inline std::string checkReportRecord(std::string_view text) {
  const std::string origin = "fuzz.json";
  for (const int entry : {0, 1}) {
    std::string verdict;
    try {
      verdict =
          reporttoml::checkReport(report::reduceReport(report::readRecord(text, origin, entry)));
    } catch (const report::InputError& error) {
      verdict = reporttoml::checkRefusal(error, text, origin);
    } catch (const std::exception& error) {
      verdict = std::string("reading or reducing entry ") + std::to_string(entry) + " threw " +
                error.what();
    }
    if (!verdict.empty()) return verdict;
  }
  return "";
}

}  // namespace cuchilla::fuzz

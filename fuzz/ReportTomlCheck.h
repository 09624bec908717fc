// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What cuchilla-report must do with any bytes as its TOML input: read a test or refuse it
// with a message that names the file, a line of the text (or none) and a field; never
// fail otherwise. A test it reads reduces to finite figures in their order (the best
// parabola never above the chord, the RMS never above half the P-V, a Strehl ratio from 0
// to 1, every interval a finite range within the figure's own) or is refused as too far
// apart in scale, and prints as text, CSV and JSON, the
// JSON reading back as a report.
#include <algorithm>
#include <cmath>
#include <exception>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>

#include "report/model/ReportReduction.h"
#include "report/readers/Readers.h"
#include "report/writers/Writers.h"

namespace cuchilla::fuzz {

namespace reporttoml {

// A refusal of the text read as origin: it names that file, a field and a problem, and a
// line of the text or none.
inline std::string checkRefusal(const report::InputError& error, std::string_view text,
                                const std::string& origin = "fuzz.toml") {
  const auto lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
  if (error.file() != origin) return "the message names another file: " + error.file();
  if (error.field().empty() || error.problem().empty()) {
    return std::string("a message without a field or a problem: ") + error.what();
  }
  if (error.line() < 0 || error.line() > lines) {
    return std::string("a message naming a line past the text: ") + error.what();
  }
  return "";
}

inline std::string checkReport(const report::Report& r) {
  const double slack = 1e-6;
  if (!(r.bestParabolaSurfaceWaves >= 0) || !(r.rmsSurfaceWaves >= 0)) return "a negative figure";
  if (r.bestParabolaSurfaceWaves > r.chordSurfaceWaves * (1 + slack) + 1e-300) {
    return "the best parabola gives more than the chord";
  }
  if (r.rmsSurfaceWaves > r.bestParabolaSurfaceWaves / 2 * (1 + slack) + 1e-300) {
    return "the RMS exceeds half the P-V";
  }
  if (!(r.strehl >= 0 && r.strehl <= 1)) return "a Strehl ratio outside 0..1";
  if (r.zones.size() != r.input.edges.size() || r.sets.size() != r.input.sets.size()) {
    return "a table of the wrong size";
  }
  if (r.uncertainty) {
    const report::Uncertainty& u = *r.uncertainty;
    std::vector<report::Interval> intervals{u.chordSurfaceWaves, u.bestParabolaSurfaceWaves,
                                            u.rmsSurfaceWaves, u.strehl};
    if (u.bestConic) intervals.push_back(*u.bestConic);
    for (const report::ZoneRow& z : r.zones) {
      if (z.heightInterval) intervals.push_back(*z.heightInterval);
    }
    for (const report::Interval& i : intervals) {
      if (!(i.lo <= i.hi) || !std::isfinite(i.lo) || !std::isfinite(i.hi)) {
        return "an interval that is not a finite range";
      }
    }
    if (u.strehl.lo < 0 || u.strehl.hi > 1 || u.bestParabolaSurfaceWaves.lo < 0) {
      return "an interval outside the figure's range";
    }
  }
  std::ostringstream text, csv, json;
  report::writeText(r, text);
  report::writeCsv(r, csv);
  report::writeJson(r, json);
  const auto parsed = nlohmann::json::parse(json.str(), nullptr, false);
  if (parsed.is_discarded() || parsed.value("format", "") != "cuchilla-report") {
    return "the JSON report does not read back";
  }
  if (parsed.at("zones").size() != r.zones.size()) return "the JSON report lost zones";
  return "";
}

}  // namespace reporttoml

inline std::string checkReportToml(std::string_view text) {
  report::TestInput input;
  try {
    input = report::readToml(text, "fuzz.toml");
  } catch (const report::InputError& error) {
    return reporttoml::checkRefusal(error, text);
  } catch (const std::exception& error) {
    return std::string("reading threw ") + error.what();
  }
  try {
    return reporttoml::checkReport(report::reduceReport(input));
  } catch (const report::InputError& error) {
    return reporttoml::checkRefusal(error, text);
  } catch (const std::exception& error) {
    return std::string("the reduction threw ") + error.what();
  }
}

}  // namespace cuchilla::fuzz

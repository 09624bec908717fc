// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/writers/HistoryWriters.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <nlohmann/json.hpp>
#include <sstream>

#include "report/messages/Messages.h"
#include "report/writers/Format.h"
#include "report/writers/Writers.h"

namespace cuchilla::report {

namespace {

using nlohmann::json;

int codePoints(const std::string& text) {
  int length = 0;
  for (unsigned char c : text) length += (c & 0xC0) != 0x80;
  return length;
}

// Left-pads (or, with a negative width, right-pads) to a width counted in code points.
std::string pad(const std::string& text, int width) {
  const std::string fill(
      static_cast<std::size_t>(std::max(0, std::abs(width) - codePoints(text))), ' ');
  return width < 0 ? text + fill : fill + text;
}

std::string reciprocal(double waves) {
  return waves > 1e-9 ? "1/" + format("%.1f", 1 / waves) : "-";
}

std::string dateText(const HistoryTest& test) {
  return test.report.input.date ? test.report.input.date->text() : "-";
}

// The report's own JSON of a test, whose objects the history repeats.
json reportJson(const Report& report) {
  std::ostringstream text;
  writeJson(report, text);
  return json::parse(text.str());
}

json testJson(const HistoryTest& test) {
  const json report = reportJson(test.report);
  const TestInput& in = test.report.input;
  json j = {{"date", in.date ? json(in.date->iso()) : json(nullptr)},
            {"notes", in.notes},
            {"file", in.origin}};
  if (test.entry > 0) j["entry"] = test.entry;
  for (const char* key : {"best_parabola", "rms", "best_conic"}) j[key] = report.at(key);
  return j;
}

void dump(const json& j, std::ostream& out) {
  // A file name that is not UTF-8 is written with U+FFFD, not refused.
  out << j.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
}

// Rows of cells printed in columns as wide as their widest cell, two blanks apart; the
// last column as it is.
void printColumns(const std::vector<std::vector<std::string>>& rows, std::ostream& out,
                  const std::vector<bool>& rightAligned = {}) {
  std::vector<int> widths;
  for (const auto& row : rows) {
    widths.resize(std::max(widths.size(), row.size()));
    for (std::size_t c = 0; c < row.size(); ++c) {
      widths[c] = std::max(widths[c], codePoints(row[c]));
    }
  }
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      const bool right = c < rightAligned.size() && rightAligned[c];
      line += c + 1 == row.size() && !right ? row[c] : pad(row[c], right ? widths[c] : -widths[c]);
      if (c + 1 < row.size()) line += "  ";
    }
    out << line.substr(0, line.find_last_not_of(' ') + 1) << "\n";
  }
}

std::string mirrorLine(const TestInput& in) {
  const std::string unit = unitName(in.units);
  return formatText(tr("Mirror %g %s in diameter, R = %g %s (f/%.2f)"), in.diameter, unit.c_str(),
                    in.radiusOfCurvature, unit.c_str(), in.radiusOfCurvature / 2 / in.diameter);
}

}  // namespace

std::string testName(const HistoryTest& test) {
  return test.report.input.origin + (test.entry > 0 ? "#" + std::to_string(test.entry) : "");
}

void writeHistoryText(const History& history, std::ostream& out) {
  const TestInput& first = history.tests.front().report.input;
  out << tr("History") << ": " << mirrorLine(first) << "\n";
  bool oneWavelength = true;
  for (const HistoryTest& test : history.tests) {
    oneWavelength = oneWavelength && test.report.input.wavelengthNm == first.wavelengthNm;
  }
  out << formatText(tr("%zu tests; wavefront figures about the best parabola and the best focus, "
                       "in waves of %s"),
                    history.tests.size(),
                    oneWavelength ? (format("%g", first.wavelengthNm) + " nm").c_str()
                                  : tr("each test's wavelength"))
      << "\n\n";
  std::vector<std::vector<std::string>> rows{
      {tr("date"), tr("P-V"), "", tr("RMS"), "", tr("Strehl"), "b*", tr("test"), tr("notes")}};
  for (const HistoryTest& test : history.tests) {
    const Report& r = test.report;
    const double pv = 2 * r.bestParabolaSurfaceWaves, rms = 2 * r.rmsSurfaceWaves;
    rows.push_back({dateText(test), format("%.3f", pv), reciprocal(pv), format("%.3f", rms),
                    reciprocal(rms), format("%.3f", r.strehl),
                    r.bestConic ? format("%.3f", *r.bestConic) : "-", testName(test),
                    r.input.notes});
  }
  printColumns(rows, out, {false, true, false, true, false, true, true, false, false});
}

void writeHistoryJson(const History& history, std::ostream& out) {
  json tests = json::array();
  for (const HistoryTest& test : history.tests) tests.push_back(testJson(test));
  dump({{"format", "cuchilla-history"}, {"version", kHistoryJsonVersion}, {"tests", tests}}, out);
}

void writeCompareText(const HistoryTest& a, const HistoryTest& b, const ProfileChange& change,
                      std::ostream& out) {
  const std::string unit = unitName(a.report.input.units);
  out << tr("Change") << ": " << mirrorLine(a.report.input) << "\n";
  out << "A: " << testName(a) << "  " << dateText(a) << "  " << a.report.input.notes << "\n";
  out << "B: " << testName(b) << "  " << dateText(b) << "  " << b.report.input.notes << "\n";
  out << tr("The surface of B less that of A, each about its best parabola, in nm; taken off: "
            "B - A lowered to 0 at its highest, the least glass that explains the change")
      << "\n\n";
  std::vector<std::vector<std::string>> rows{
      {formatText(tr("radius (%s)"), unit.c_str()), "A", "B", "B - A", tr("taken off")}};
  for (std::size_t j = 0; j < change.radii.size(); ++j) {
    rows.push_back({format("%.2f", change.radii[j]), format("%.1f", change.a[j]),
                    format("%.1f", change.b[j]), format("%.1f", change.change[j]),
                    format("%.1f", change.removed[j])});
  }
  printColumns(rows, out, {true, true, true, true, true});
  out << "\n";
  out << formatText(tr("Glass taken off, at most: %s nm at %s %s"),
                    format("%.1f", change.mostRemovedNm).c_str(),
                    format("%.2f", change.radiusMostRemoved).c_str(), unit.c_str())
      << "\n";
  const double pvA = 2 * a.report.bestParabolaSurfaceWaves;
  const double pvB = 2 * b.report.bestParabolaSurfaceWaves;
  out << formatText(tr("Wavefront P-V about the best parabola: %s (%s) then %s (%s) waves"),
                    format("%.3f", pvA).c_str(), reciprocal(pvA).c_str(),
                    format("%.3f", pvB).c_str(), reciprocal(pvB).c_str())
      << "\n";
}

void writeCompareJson(const HistoryTest& a, const HistoryTest& b, const ProfileChange& change,
                      std::ostream& out) {
  dump({{"format", "cuchilla-compare"},
        {"version", kHistoryJsonVersion},
        {"a", testJson(a)},
        {"b", testJson(b)},
        {"units", unitName(a.report.input.units)},
        {"radii", change.radii},
        {"a_nm", change.a},
        {"b_nm", change.b},
        {"change_nm", change.change},
        {"removed_nm", change.removed},
        {"most_removed", {{"nm", change.mostRemovedNm}, {"radius", change.radiusMostRemoved}}}},
       out);
}

}  // namespace cuchilla::report

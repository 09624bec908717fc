// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/writers/HistoryWriters.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "common/Utf8.h"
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
  const std::string fill(static_cast<std::size_t>(std::max(0, std::abs(width) - codePoints(text))),
                         ' ');
  return width < 0 ? text + fill : fill + text;
}

// "(lo – hi)" of an interval, or nothing.
std::string between(const char* pattern, const std::optional<Interval>& interval) {
  if (!interval) return "";
  return "(" + format(pattern, interval->lo) + " – " + format(pattern, interval->hi) + ")";
}

// The same of a figure in waves as 1/n, the worse end first.
std::string reciprocalBetween(const std::optional<Interval>& interval) {
  if (!interval) return "";
  auto end = [](double w) { return reciprocal(w, "1/∞"); };
  return "(" + end(2 * interval->hi) + " – " + end(2 * interval->lo) + ")";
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
  if (test.map) {
    j["astigmatism"] = {
        {"nm", test.map->nm}, {"axis_deg", test.map->axisDegrees}, {"map", test.map->file}};
  }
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
  out << formatText(trn("%zu test; wavefront figures about the best parabola and the best focus, "
                        "in waves of %s",
                        "%zu tests; wavefront figures about the best parabola and the best focus, "
                        "in waves of %s",
                        history.tests.size()),
                    history.tests.size(),
                    oneWavelength ? (format("%g", first.wavelengthNm) + " nm").c_str()
                                  : tr("each test's wavelength"))
      << "\n\n";
  std::vector<std::vector<std::string>> rows{{tr("date"), tr("P-V"), "", "", tr("RMS"), "", "",
                                              tr("Strehl"), "", "b*", "", tr("test"), tr("notes")}};
  bool intervals = false;
  for (const HistoryTest& test : history.tests) {
    const Report& r = test.report;
    const double pv = 2 * r.bestParabolaSurfaceWaves, rms = 2 * r.rmsSurfaceWaves;
    const auto& u = r.uncertainty;
    intervals = intervals || u.has_value();
    auto twice = [](const Interval& i) { return Interval{2 * i.lo, 2 * i.hi}; };
    rows.push_back(
        {dateText(test), format("%.3f", pv), reciprocal(pv),
         reciprocalBetween(u ? std::optional(u->bestParabolaSurfaceWaves) : std::nullopt),
         format("%.3f", rms), reciprocal(rms),
         between("%.3f", u ? std::optional(twice(u->rmsSurfaceWaves)) : std::nullopt),
         format("%.3f", r.strehl), between("%.3f", u ? std::optional(u->strehl) : std::nullopt),
         r.bestConic ? format("%.3f", *r.bestConic) : "-",
         between("%.3f", u ? u->bestConic : std::nullopt), escapeControls(testName(test)),
         escapeControls(r.input.notes)});
  }
  std::vector<bool> right{false, true,  false, false, true,  false, false,
                          true,  false, true,  false, false, false};
  const bool maps = anyMap(history);
  if (maps) {  // the astigmatism of each test's map, before the test's name
    constexpr std::size_t kAt = 11;
    rows.front().insert(rows.front().begin() + kAt, tr("astigmatism"));
    for (std::size_t k = 0; k < history.tests.size(); ++k) {
      const auto& map = history.tests[k].map;
      rows[k + 1].insert(rows[k + 1].begin() + kAt,
                         map ? formatText(tr("%s nm at %s°"), format("%.1f", map->nm).c_str(),
                                          format("%.1f", map->axisDegrees).c_str())
                             : "-");
    }
    right.insert(right.begin() + kAt, false);
  }
  printColumns(rows, out, right);
  if (intervals) {
    out << "\n"
        << formatText(tr("The intervals, in brackets, at %s %% confidence; none for a test of one "
                         "set without a reading uncertainty."),
                      format("%g", 100 * history.tests.front().report.options.confidence).c_str())
        << "\n";
  }
  if (maps) {
    out << (intervals ? "" : "\n")
        << tr("The astigmatism is that of the test's surface map (wavefront P-V, and its axis "
              "anticlockwise from +x); - for a test without one.")
        << "\n";
  }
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
  // Names and notes come from the files: their control characters reach the terminal as
  // text (escapeControls), never as its commands.
  for (const auto& [label, test] : {std::pair{"A", &a}, std::pair{"B", &b}}) {
    out << label << ": " << escapeControls(testName(*test)) << "  " << dateText(*test) << "  "
        << escapeControls(test->report.input.notes) << "\n";
  }
  out << tr("The surface of B less that of A, each about its best parabola, in nm; taken off: "
            "B - A lowered to 0 at its highest, the least glass that explains the change")
      << "\n\n";
  std::vector<std::vector<std::string>> rows{
      {formatText(tr("radius (%s)"), unit.c_str()), "A", "B", "B - A", "", tr("taken off")}};
  for (std::size_t j = 0; j < change.radii.size(); ++j) {
    rows.push_back({format("%.2f", change.radii[j]), format("%.1f", change.a[j]),
                    format("%.1f", change.b[j]), format("%.1f", change.change[j]),
                    change.changeInterval.empty() ? "" : between("%.1f", change.changeInterval[j]),
                    format("%.1f", change.removed[j])});
  }
  printColumns(rows, out, {true, true, true, true, false, true});
  if (!change.changeInterval.empty()) {
    out << formatText(tr("B - A in brackets: its interval at %s %% confidence, from those of the "
                         "heights of both tests."),
                      format("%g", 100 * a.report.options.confidence).c_str())
        << "\n";
  }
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
  json intervals = nullptr;
  if (!change.changeInterval.empty()) {
    intervals = json::array();
    for (const Interval& i : change.changeInterval) intervals.push_back({i.lo, i.hi});
  }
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
        {"change_interval_nm", intervals},
        {"most_removed", {{"nm", change.mostRemovedNm}, {"radius", change.radiusMostRemoved}}}},
       out);
}

}  // namespace cuchilla::report

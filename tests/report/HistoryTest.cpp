// SPDX-License-Identifier: GPL-3.0-or-later
// A mirror's history: the dates that order it, the one-mirror check, the change of the
// profile between two tests, and the history and compare commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "images/Images.h"
#include "report/RunReport.h"
#include "report/model/History.h"
#include "support/ProgramRecord.h"

namespace cuchilla::report {
namespace {

using runs::outputPath;
using runs::runReport;
using runs::slurp;

const std::string kHistory = CUCHILLA_SOURCE_DIR "/examples/history/";

TestDate date(int y, int mo, int d, int h, int mi, int s, std::optional<int> offset) {
  TestDate t;
  t.year = y, t.month = mo, t.day = d, t.hour = h, t.minute = mi, t.second = s;
  t.hasTime = true;
  t.offsetMinutes = offset;
  return t;
}

TEST(TestDates, TextIsoAndOrder) {
  const struct {
    TestDate date;
    const char* text;
    const char* iso;
  } cases[] = {
      {date(2026, 12, 20, 21, 30, 0, 60), "2026-12-20 21:30+01:00", "2026-12-20T21:30:00+01:00"},
      {date(2026, 12, 20, 21, 30, 5, std::nullopt), "2026-12-20 21:30:05", "2026-12-20T21:30:05"},
      {date(2027, 1, 2, 3, 4, 0, -330), "2027-01-02 03:04-05:30", "2027-01-02T03:04:00-05:30"},
      {date(2026, 2, 28, 0, 0, 0, 0), "2026-02-28 00:00Z", "2026-02-28T00:00:00Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.date.text(), c.text);
    EXPECT_EQ(c.date.iso(), c.iso);
  }
  TestDate day;
  day.year = 2026, day.month = 12, day.day = 20;
  EXPECT_EQ(day.text(), "2026-12-20");
  // 1970-01-02 00:00 UTC is a day of seconds; an offset is taken off.
  EXPECT_DOUBLE_EQ(date(1970, 1, 2, 0, 0, 0, std::nullopt).key(), 86400);
  EXPECT_DOUBLE_EQ(date(1970, 1, 2, 1, 0, 0, 60).key(), 86400);
  EXPECT_DOUBLE_EQ(date(2000, 3, 1, 0, 0, 0, 0).key() - date(2000, 2, 28, 0, 0, 0, 0).key(),
                   2 * 86400);  // 2000 was a leap year
  EXPECT_DOUBLE_EQ(date(2100, 3, 1, 0, 0, 0, 0).key() - date(2100, 2, 28, 0, 0, 0, 0).key(),
                   86400);  // 2100 will not be
}

TEST(TestDates, JournalNames) {
  const struct {
    const char* name;
    bool ok;
    const char* iso;
  } cases[] = {{"2026-12-24T21-05-33", true, "2026-12-24T21:05:33"},
               {"2026-12-24T21-05-33-2", true, "2026-12-24T21:05:33"},
               {"2026-12-24T21-05-33-", false, ""},
               {"2026-12-24T21-05-33.keys", false, ""},
               {"2026-13-24T21-05-33", false, ""},
               {"2026-12-24T-1-05-33", false, ""},
               {"+2026-12-24T21-05-33", false, ""},
               {"2026-12-24T21-05- 3", false, ""},
               {"2026-1-2T3-4-5", true, "2026-01-02T03:04:05"},
               {"evening", false, ""},
               {"", false, ""}};
  for (const auto& c : cases) {
    TestDate d;
    ASSERT_EQ(journalDate(c.name, d), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(d.iso(), c.iso) << c.name;
    }
  }
}

HistoryTest test(double diameter, double roc, Units units, std::optional<TestDate> when) {
  HistoryTest t;
  t.report.input.diameter = diameter;
  t.report.input.radiusOfCurvature = roc;
  t.report.input.units = units;
  t.report.input.date = when;
  return t;
}

TEST(History, DateOrderAndOneMirror) {
  // 21:00 at +05:00 is 16:00 UTC, before 17:00 UTC.
  std::vector<HistoryTest> tests{
      test(200, 2400, Units::Millimetres, date(2026, 12, 20, 17, 0, 0, 0)),
      test(200, 2400, Units::Millimetres, date(2026, 12, 20, 21, 0, 0, 300)),
      test(200, 2400, Units::Millimetres, date(2026, 12, 1, 9, 0, 0, 0))};
  for (std::size_t i = 0; i < tests.size(); ++i) tests[i].entry = static_cast<int>(i + 1);
  const History history = makeHistory(tests);
  ASSERT_EQ(history.tests.size(), 3u);
  EXPECT_EQ(history.tests[0].entry, 3);
  EXPECT_EQ(history.tests[1].entry, 2);
  EXPECT_EQ(history.tests[2].entry, 1);

  const struct {
    double diameter, roc;
    Units units;
    bool same;
    bool diameterDiffers;
  } cases[] = {
      {200, 2400, Units::Millimetres, true, false},
      {200 / 25.4, 2400 / 25.4, Units::Inches, true, false},  // the same mirror in inches
      {200, 2411, Units::Millimetres, true, false},           // R 0.46 % longer
      {200, 2389, Units::Millimetres, true, false},
      {200, 2413, Units::Millimetres, false, false},  // 0.54 %
      {200, 2380, Units::Millimetres, false, false},
      {203.2, 2400, Units::Millimetres, false, true},
      {8, 2400 / 25.4, Units::Inches, false, true},
  };
  for (const auto& c : cases) {
    const std::vector<HistoryTest> two{test(200, 2400, Units::Millimetres, std::nullopt),
                                       test(c.diameter, c.roc, c.units, std::nullopt)};
    const auto mismatch = differentMirror(two);
    EXPECT_EQ(!mismatch, c.same) << c.diameter << " " << c.roc;
    if (mismatch) {
      EXPECT_EQ(mismatch->diameter, c.diameterDiffers) << c.diameter << " " << c.roc;
      EXPECT_EQ(mismatch->other, &two[1]);
    }
  }
  EXPECT_EQ(undatedTest(tests), nullptr);
  tests[1].report.input.date.reset();
  EXPECT_EQ(undatedTest(tests), &tests[1]);
}

Report profile(std::vector<double> radii, std::vector<double> waves, double nm, Units units) {
  Report r;
  r.radii = std::move(radii);
  r.profile = std::move(waves);
  r.input.wavelengthNm = nm;
  r.input.units = units;
  return r;
}

TEST(History, ChangeOfTheProfileAtEveryEdgeOfEither) {
  // A: 0, -50, 0 nm at 0, 50, 100 mm; B: 0, -12, -24, 0 nm at 0, 25, 75, 100 mm, given in
  // inches, so that the edges meet again in A's millimetres.
  const Report a = profile({0, 50, 100}, {0, -0.1, 0}, 500, Units::Millimetres);
  const Report b =
      profile({0, 25 / 25.4, 75 / 25.4, 100 / 25.4}, {0, -0.02, -0.04, 0}, 600, Units::Inches);
  const ProfileChange change = compareProfiles(a, b);
  const std::vector<double> radii{0, 25, 50, 75, 100};
  const std::vector<double> expected{0, 13, 32, 1, 0};  // B - A
  ASSERT_EQ(change.radii.size(), radii.size());
  for (std::size_t j = 0; j < radii.size(); ++j) {
    EXPECT_NEAR(change.radii[j], radii[j], 1e-9) << j;
    EXPECT_NEAR(change.change[j], expected[j], 1e-9) << j;
    EXPECT_NEAR(change.removed[j], 32 - expected[j], 1e-9) << j;
    EXPECT_NEAR(change.b[j] - change.a[j], change.change[j], 1e-12);
  }
  EXPECT_NEAR(change.mostRemovedNm, 32, 1e-9);
  EXPECT_EQ(change.radiusMostRemoved, 0);
  // Only the annulus both tests cover: B from 30 mm, A to 90 mm.
  const Report inner = profile({30, 60, 100}, {0, 0.1, 0}, 500, Units::Millimetres);
  const Report outer = profile({0, 45, 90}, {0, -0.1, 0}, 500, Units::Millimetres);
  const ProfileChange part = compareProfiles(outer, inner);
  EXPECT_EQ(part.radii, (std::vector<double>{30, 45, 60, 90}));
  const std::vector<double> partChange{50.0 / 1.5, 75, 50 + 50.0 / 1.5, 12.5};
  for (std::size_t j = 0; j < partChange.size(); ++j) {
    EXPECT_NEAR(part.change[j], partChange[j], 1e-9) << j;
  }
  // Nothing in common.
  EXPECT_THROW(compareProfiles(profile({0, 10, 20}, {0, 0, 0}, 500, Units::Millimetres),
                               profile({30, 40, 50}, {0, 0, 0}, 500, Units::Millimetres)),
               InputError);
}

TEST(HistoryCommand, OneLinePerTestInDateOrder) {
  const auto r = runReport("history " + kHistory + "evening-3.toml " + kHistory +
                           "evening-1.toml " + kHistory + "evening-2.toml");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto first = r.out.find("2026-12-06 21:30+01:00");
  const auto second = r.out.find("2026-12-13 22:10+01:00");
  const auto third = r.out.find("2026-12-20 21:45+01:00");
  ASSERT_NE(first, std::string::npos) << r.out;
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  EXPECT_NE(r.out.find("45 min of W strokes, pitch lap"), std::string::npos);
  EXPECT_NE(r.out.find("(1/2.2 – 1/3.2)"), std::string::npos) << r.out;  // P-V's interval
  EXPECT_NE(r.out.find("at 90 % confidence"), std::string::npos) << r.out;
  // Each line's figures: those of the report of its test.
  const auto report = runReport(kHistory + "evening-2.toml --format json");
  const auto json = runReport("history " + kHistory + "evening-2.toml " + kHistory +
                              "evening-1.toml --format json");
  ASSERT_EQ(json.status, 0) << json.err;
  const auto h = nlohmann::json::parse(json.out);
  const auto one = nlohmann::json::parse(report.out);
  EXPECT_EQ(h.at("format"), "cuchilla-history");
  EXPECT_EQ(h.at("version"), 1);
  ASSERT_EQ(h.at("tests").size(), 2u);
  const auto& later = h.at("tests")[1];
  EXPECT_EQ(later.at("date"), "2026-12-13T22:10:00+01:00");
  EXPECT_EQ(later.at("notes"), "45 min of W strokes, pitch lap");
  EXPECT_EQ(later.at("file"), kHistory + "evening-2.toml");
  for (const char* key : {"best_parabola", "rms", "best_conic"}) {
    EXPECT_EQ(later.at(key), one.at(key)) << key;
  }
  char pv[32];
  std::snprintf(pv, sizeof pv, "%.3f",
                one.at("best_parabola").at("wavefront_pv_waves").get<double>());
  EXPECT_NE(r.out.find(pv), std::string::npos) << pv << "\n" << r.out;
}

TEST(HistoryCommand, RecordsEveryEntryAndRefusals) {
  // A record of one evening, dated by its journal, beside a TOML test of the same mirror.
  const auto record = outputPath("evening.json");
  std::ofstream(record) << R"({"format": "cuchilla-test-record", "version": 1,
    "journal": "2026-12-24T21-05-33", "entries": [
    {"inputs": {"diameter": 200.0, "focal_length": 1000.0, "zone_count": 3, "conic": -1.0,
                "outer_radii": [40.0, 70.0, 100.0], "readings": [0.0, 1.2, 2.6],
                "y_magnification": 1.0}, "results": {}},
    {"inputs": {"diameter": 200.0, "focal_length": 1000.0, "zone_count": 3, "conic": -1.0,
                "outer_radii": [40.0, 70.0, 100.0], "readings": [0.0, 1.1, 2.4],
                "y_magnification": 1.0}, "results": {}}]})";
  const auto toml = outputPath("before.toml");
  std::ofstream(toml) << "date = 2026-12-01\nnotes = \"first look\"\ndiameter = 200\n"
                         "radius_of_curvature = 2004\nedges = [40, 70, 100]\n"
                         "[[readings]]\nvalues = [0, 1, 2]\n";
  const auto other = outputPath("other-mirror.toml");
  std::ofstream(other) << "date = 2026-12-02\ndiameter = 150\n"
                          "radius_of_curvature = 2004\nedges = [40, 70, 75]\n"
                          "[[readings]]\nvalues = [0, 1, 2]\n";
  auto r = runReport("history " + record.string() + " " + toml.string() + " --format json");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto h = nlohmann::json::parse(r.out);
  ASSERT_EQ(h.at("tests").size(), 3u);
  EXPECT_EQ(h.at("tests")[0].at("date"), "2026-12-01");
  EXPECT_EQ(h.at("tests")[1].at("entry"), 1);
  EXPECT_EQ(h.at("tests")[2].at("entry"), 2);
  EXPECT_EQ(h.at("tests")[2].at("date"), "2026-12-24T21:05:33");
  r = runReport("history " + record.string() + " " + toml.string());
  EXPECT_NE(r.out.find("evening.json#2"), std::string::npos) << r.out;

  const struct {
    std::string arguments;
    std::string message;
  } refusals[] = {
      {toml.string() + " " + other.string(), "other-mirror.toml is not of the mirror of " +
                                                 toml.string() +
                                                 ": a diameter of 150 mm, not 200 mm\n"},
      {kHistory + "evening-1.toml " + record.string(), "evening.json#1 is not of the mirror of"},
      {kHistory + "evening-1.toml " + CUCHILLA_SOURCE_DIR "/examples/report.toml",
       "report.toml: date: missing"},
      {cuchilla::testing::programRecord().string(), "journal.json: journal: missing"},
      {kHistory + "evening-1.toml --plot x.gif", "FILE.svg, FILE.png or FILE.pdf"},
      {"", "FILE"},
  };
  for (const auto& c : refusals) {
    r = runReport("history " + c.arguments);
    EXPECT_EQ(r.status, 2) << c.arguments;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.arguments << ": " << r.err;
    EXPECT_TRUE(r.out.empty()) << c.arguments;
  }
}

TEST(CompareCommand, TheChangeFromAToB) {
  auto r = runReport("compare " + kHistory + "evening-2.toml " + kHistory +
                     "evening-3.toml --format json");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j.at("format"), "cuchilla-compare");
  EXPECT_EQ(j.at("a").at("file"), kHistory + "evening-2.toml");
  EXPECT_EQ(j.at("b").at("notes"), "20 min of W strokes, then 10 min of straight strokes");
  const auto& radii = j.at("radii");
  ASSERT_EQ(radii.size(), 6u);
  double most = 0;
  for (std::size_t i = 0; i < radii.size(); ++i) {
    const double a = j.at("a_nm")[i], b = j.at("b_nm")[i], change = j.at("change_nm")[i];
    EXPECT_NEAR(change, b - a, 1e-9);
    EXPECT_GE(j.at("removed_nm")[i].get<double>(), 0);
    most = std::max(most, j.at("removed_nm")[i].get<double>());
  }
  EXPECT_DOUBLE_EQ(j.at("most_removed").at("nm").get<double>(), most);
  // Two sets each: the change has its interval, about it, and none at r0.
  ASSERT_EQ(j.at("change_interval_nm").size(), radii.size());
  EXPECT_EQ(j.at("change_interval_nm")[0], nlohmann::json({0.0, 0.0}));
  for (std::size_t i = 1; i + 1 < radii.size(); ++i) {
    const auto& interval = j.at("change_interval_nm")[i];
    EXPECT_LT(interval[0].get<double>(), j.at("change_nm")[i].get<double>()) << i;
    EXPECT_GT(interval[1].get<double>(), j.at("change_nm")[i].get<double>()) << i;
  }
  EXPECT_GT(most, 10);  // the last evening took tens of nm off
  // A test against itself has not changed; a record's entry is named FILE#K.
  r = runReport("compare " + kHistory + "evening-1.toml " + kHistory +
                "evening-1.toml --format json");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto same = nlohmann::json::parse(r.out);
  for (const auto& v : same.at("change_nm")) EXPECT_EQ(v.get<double>(), 0);
  const std::string record = cuchilla::testing::programRecord().string();
  r = runReport("compare " + record + "#1 " + record + "#1");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(".journal.json#1"), std::string::npos) << r.out;
  r = runReport("compare " + record + "#1 " + record + "#2");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("is not of the mirror of"), std::string::npos) << r.err;
  r = runReport("compare " + kHistory + "evening-1.toml");
  EXPECT_EQ(r.status, 2);
  // An entry the record does not have; a number too long to be an entry is a file's name.
  r = runReport("compare " + record + "#1 " + record + "#3");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("has 2 entries, not 3"), std::string::npos) << r.err;
  r = runReport("compare " + record + "#1 " + record + "#99999999999999999999");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("#99999999999999999999: file: cannot be read"), std::string::npos) << r.err;
}

TEST(HistoryPlots, HistoryAndCompareDrawEachFormat) {
  for (const char* name : {"history.png", "history.svg", "compare.pdf"}) {
    const auto file = outputPath(name);
    const bool history = std::string(name).rfind("history", 0) == 0;
    const auto r =
        runReport(std::string(history ? "history " : "compare ") + kHistory + "evening-1.toml " +
                  kHistory + "evening-3.toml" + (history ? " " + kHistory + "evening-2.toml" : "") +
                  " --plot " + file.string());
    ASSERT_EQ(r.status, 0) << name << ": " << r.err;
    const std::string bytes = slurp(file);
    const std::string signature = std::string(name).find(".png") != std::string::npos   ? "\x89PNG"
                                  : std::string(name).find(".svg") != std::string::npos ? "<?xml"
                                                                                        : "%PDF";
    EXPECT_EQ(bytes.substr(0, signature.size()), signature) << name;
  }
  const auto r = runReport("history " + kHistory + "evening-1.toml --plot /nonexistent/h.png");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot write /nonexistent/h.png: No such file or directory"),
            std::string::npos)
      << r.err;
}

// Entries of a record count from 1: FILE#0 is refused (it is not the last entry, which
// FILE alone names).
TEST(CompareCommand, EntriesCountFromOne) {
  const std::string record = cuchilla::testing::programRecord().string();
  for (const std::string zero : {"#0", "#00"}) {
    const auto r = runReport("compare " + record + zero + " " + record + "#1");
    EXPECT_EQ(r.status, 2) << zero;
    EXPECT_EQ(r.err, "cuchilla-report: " + record + ": entry: #K counts the entries from 1\n")
        << zero;
    EXPECT_TRUE(r.out.empty()) << zero;
  }
}

// A test that names its surface map (`map`, the JSON of `cuchilla-report map`): the history
// shows its astigmatism in a column of its own, "-" for the tests without a map, and the
// JSON gives it for the tests that have one; a history without maps has neither.
const std::string kMaps = CUCHILLA_SOURCE_DIR "/tests/report/fixtures/history-maps/";

// The line of the table that names `file`.
std::string rowOf(const std::string& text, const std::string& file) {
  const auto at = text.find(file);
  if (at == std::string::npos) return "";
  const auto start = text.rfind('\n', at) + 1;
  return text.substr(start, text.find('\n', at) - start);
}

TEST(HistoryCommand, TheAstigmatismOfTestsWithAMap) {
  const std::string before = kMaps + "before.toml", mapped = kMaps + "mapped.toml";
  auto r = runReport("history " + mapped + " " + before);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("    astigmatism        test"), std::string::npos) << r.out;
  EXPECT_NE(rowOf(r.out, mapped).find("48.3 nm at 121.5°  " + mapped), std::string::npos) << r.out;
  EXPECT_NE(rowOf(r.out, before).find("    -                  " + before), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("the test's surface map"), std::string::npos) << r.out;
  r = runReport("history " + mapped + " " + before, "LANG=es_ES.UTF-8 LANGUAGE=es LC_ALL=");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(rowOf(r.out, mapped).find("48.3 nm a 121.5°"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("astigmatismo"), std::string::npos) << r.out;

  r = runReport("history " + mapped + " " + before + " --format json");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto h = nlohmann::json::parse(r.out);
  ASSERT_EQ(h.at("tests").size(), 2u);
  EXPECT_FALSE(h.at("tests")[0].contains("astigmatism"));
  const auto& a = h.at("tests")[1].at("astigmatism");
  EXPECT_DOUBLE_EQ(a.at("nm").get<double>(), 48.26);
  EXPECT_DOUBLE_EQ(a.at("axis_deg").get<double>(), 121.5);
  EXPECT_EQ(a.at("map"), kMaps + "map.json");

  // Without a map: no column, no note, no key.
  for (const std::string format : {"text", "json"}) {
    r = runReport("history " + kHistory + "evening-1.toml " + before + " --format " + format);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("astigmatism"), std::string::npos) << r.out;
  }
}

// The plot gains a fifth panel, the maps' astigmatism against the date, when a test has a
// map: its frame's right edge (x 873, the four panels ending at 860) is drawn then only.
TEST(HistoryPlots, TheAstigmatismHasAPanelOfItsOwnWhenATestHasAMap) {
  const auto darkRows = [](const std::string& tests, const std::string& name) {
    const auto file = outputPath(name);
    const auto r = runReport("history " + tests + " --plot " + file.string());
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string bytes = slurp(file);
    const analysis::Raster plot =
        images::decodeImage(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), name);
    int dark = 0;
    for (int y = 530; y < 710; ++y) {  // the line, 0.8 pixels wide, grey over two pixels
      const std::uint8_t* row = plot.row(y);
      dark += std::min(row[872 * plot.channels], row[873 * plot.channels]) < 200;
    }
    return dark;
  };
  EXPECT_GT(darkRows(kMaps + "before.toml " + kMaps + "mapped.toml", "history-map.png"), 150);
  EXPECT_EQ(darkRows(kMaps + "before.toml " + kHistory + "evening-3.toml", "history-nomap.png"), 0);
}

// The map of the worked example (docs/map.md), as `map --format json` writes it, named by a
// test of its mirror.
TEST(HistoryCommand, TheMapCommandsJsonIsReadAsItIsWritten) {
  const auto map = outputPath("example-map.json");
  auto r = runReport("map " CUCHILLA_SOURCE_DIR "/examples/map/pictures.toml --format json");
  ASSERT_EQ(r.status, 0) << r.err;
  std::ofstream(map) << r.out;
  const auto test = outputPath("example-mapped.toml");
  std::ofstream(test) << "date = 2026-12-20\ndiameter = 200\nradius_of_curvature = 2000\n"
                         "edges = [40, 70, 100]\nmap = \"example-map.json\"\n"
                         "[[readings]]\nvalues = [0, 0.8, 2.5]\n";
  r = runReport("history " + test.string());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("98.0 nm at 30.0°"), std::string::npos) << r.out;
}

TEST(HistoryCommand, AMapThatIsNotOneOfTheTestIsRefused) {
  const struct {
    const char* name;
    std::string key;  // the test's map line
    const char* map;  // the map file's text; null: none written
    std::string message;
  } cases[] = {
      {"missing", "map = \"nowhere.json\"", nullptr, "nowhere.json"},
      {"empty", "map = \"\"", nullptr, "map: must name the map's JSON file"},
      {"number", "map = 3", nullptr, "map: must be a string"},
      {"record", "map = \"record-map.json\"",
       R"({"format": "cuchilla-test-record", "version": 2, "entries": []})",
       "format: must be \"cuchilla-map\""},
      {"version", "map = \"v2-map.json\"",
       R"({"format": "cuchilla-map", "version": 2, "cell_mm": 5, "grid": {"nx": 40},
          "astigmatism": {"nm": 10, "axis_deg": 3}})",
       "version: only version 1 is read"},
      {"syntax", "map = \"cut-map.json\"", R"({"format": "cuchilla-map", "version": 1,)",
       "JSON: syntax error"},
      {"no-astigmatism", "map = \"bare-map.json\"",
       R"({"format": "cuchilla-map", "version": 1, "cell_mm": 5, "grid": {"nx": 40}})",
       "astigmatism: missing"},
      {"axis", "map = \"axis-map.json\"",
       R"({"format": "cuchilla-map", "version": 1, "cell_mm": 5, "grid": {"nx": 40},
          "astigmatism": {"nm": 10, "axis_deg": 190}})",
       "astigmatism.axis_deg: must be from 0 to 180"},
      {"negative", "map = \"negative-map.json\"",
       R"({"format": "cuchilla-map", "version": 1, "cell_mm": 5, "grid": {"nx": 40},
          "astigmatism": {"nm": -1, "axis_deg": 10}})",
       "astigmatism.nm: must not be negative"},
      {"cells", "map = \"cells-map.json\"",
       R"({"format": "cuchilla-map", "version": 1, "cell_mm": 5, "grid": {"nx": 2.5},
          "astigmatism": {"nm": 1, "axis_deg": 10}})",
       "grid.nx: must be a whole number of cells"},
      {"other-mirror", "map = \"small-map.json\"",
       R"({"format": "cuchilla-map", "version": 1, "cell_mm": 5, "grid": {"nx": 30},
          "astigmatism": {"nm": 10, "axis_deg": 3}})",
       "small-map.json is not the map of "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string key = c.key.substr(c.key.find('"') + 1);
    if (c.map) std::ofstream(outputPath(key.substr(0, key.find('"')))) << c.map;
    const auto test = outputPath(std::string("refused-") + c.name + ".toml");
    std::ofstream(test) << "date = 2026-12-20\ndiameter = 200\nradius_of_curvature = 2400\n"
                           "edges = [40, 70, 100]\n"
                        << c.key << "\n[[readings]]\nvalues = [0, 0.8, 2.5]\n";
    const auto r = runReport("history " + test.string() + " " + kMaps + "before.toml");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
  // The map of another mirror is named with both diameters.
  const auto r = runReport("history " CUCHILLA_TEST_OUT "/report/refused-other-mirror.toml");
  EXPECT_NE(r.err.find("a diameter of 150 mm, not 200 mm"), std::string::npos) << r.err;
}

// Notes and names come from files: history and compare print their control characters
// (a terminal's title, its clearing, C1 controls, a carriage return, a backspace, NUL, a
// line feed that would break the row) as text, as the report prints names; and one test is
// "1 test".
TEST(HistoryCommand, NotesReachTheTerminalAsText) {
  const std::string evening = slurp(kHistory + "evening-1.toml");
  const std::string plain = "polished out, still near a sphere; 30 min of W strokes";
  std::string hostile = evening;
  hostile.replace(hostile.find(plain), plain.size(),
                  "a\\u001B]0;title\\u0007b\\u001B[2J\\u009Bc\\rd\\be\\u0000f\\ng");
  const auto file = outputPath("hostile\x1b[2J.toml");
  std::ofstream(file) << hostile;
  const std::string escaped = "a\\x1B]0;title\\x07b\\x1B[2J\\u009Bc\\x0Dd\\x08e\\x00f\\x0Ag";
  const std::string name = outputPath("hostile\\x1B[2J.toml").string();
  for (const std::string& command :
       {"history " + file.string(), "compare " + file.string() + " " + file.string()}) {
    const auto r = runReport("'" + command.substr(0, command.find(' ')) + "' " +
                             command.substr(command.find(' ') + 1));
    ASSERT_EQ(r.status, 0) << command << ": " << r.err;
    EXPECT_NE(r.out.find(escaped), std::string::npos) << command << ": " << r.out;
    EXPECT_NE(r.out.find(name), std::string::npos) << command << ": " << r.out;
    for (const char control : {'\x1b', '\x07', '\r', '\b', '\0'})
      EXPECT_EQ(r.out.find(control), std::string::npos) << command << ": " << int(control);
    EXPECT_EQ(r.out.find("\xc2\x9b"), std::string::npos) << command;
  }
  const auto r = runReport("history " + file.string());
  EXPECT_NE(r.out.find("\n1 test; wavefront figures"), std::string::npos) << r.out;
  // The row of the test is one line: its date, its figures, its name and its notes.
  const std::string row = r.out.substr(r.out.find("\n2026-12-06") + 1);
  EXPECT_NE(row.substr(0, row.find('\n')).find(escaped), std::string::npos) << r.out;
}

}  // namespace
}  // namespace cuchilla::report

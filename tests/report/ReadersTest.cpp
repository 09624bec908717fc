// SPDX-License-Identifier: GPL-3.0-or-later
// cuchilla-report's inputs: the TOML file, the test record, and bad input of either,
// which must name the file, the line and the field.
#include <gtest/gtest.h>

#include "report/model/ReportReduction.h"
#include "report/readers/Readers.h"
#include "report/writers/PhotosWriters.h"
#include "support/ProgramRecord.h"

namespace cuchilla::report {
namespace {

TEST(TomlInput, EveryKeyIsRead) {
  const TestInput in = readToml(R"(units = "in"
diameter = 10.0
focal_length = 50
conic = -1.2
source = "fixed"
inner_edge = 1.0
edges = [2.0, 3.0, 3.8, 4.45, 5]
wavelength_nm = 548.64

[[readings]]
name = "first evening"
values = [0.012, 0.034, 0.061, 0.088, 0.121]

[[readings]]
values = [0.010, 0.030, 0.060, 0.090, 0.120]
)",
                                "test.toml");
  EXPECT_EQ(in.units, Units::Inches);
  EXPECT_EQ(in.diameter, 10);
  EXPECT_EQ(in.radiusOfCurvature, 100);
  EXPECT_EQ(in.conic, -1.2);
  EXPECT_EQ(in.source, Source::Fixed);
  EXPECT_EQ(in.innerEdge, 1);
  EXPECT_EQ(in.edges, (std::vector<double>{2, 3, 3.8, 4.45, 5}));
  EXPECT_EQ(in.wavelengthNm, 548.64);
  ASSERT_EQ(in.sets.size(), 2u);
  EXPECT_EQ(in.sets[0].name, "first evening");
  EXPECT_EQ(in.sets[1].name, "set 2");
  EXPECT_EQ(in.sets[1].values[4], 0.12);
}

// The test the photos command writes back (--write-test) reads as the same test, its
// readings to the last bit, whatever its units, source and names.
TEST(TomlInput, ATestWrittenWithFoundReadingsReadsBackExactly) {
  TestInput in;
  in.units = Units::Inches;
  in.diameter = 10;
  in.radiusOfCurvature = 100.1;
  in.conic = -1.05;
  in.source = Source::Fixed;
  in.innerEdge = 0.3;
  in.edges = {2, 3.1, 4.2, 5};
  in.wavelengthNm = 546.1;
  in.readingUncertainty = {0.001 / 3, 0.002, 0.0015, 1e-4 + 1e-18};
  const std::vector<double> readings = {0.1 / 3, 0.2, 1.0 / 7, 0.3 + 1e-15};
  const TestInput back = readToml(tomlTest(in, readings), "written.toml");
  EXPECT_EQ(back.units, in.units);
  EXPECT_EQ(back.diameter, in.diameter);
  EXPECT_EQ(back.radiusOfCurvature, in.radiusOfCurvature);
  EXPECT_EQ(back.conic, in.conic);
  EXPECT_EQ(back.source, in.source);
  EXPECT_EQ(back.innerEdge, in.innerEdge);
  EXPECT_EQ(back.edges, in.edges);
  EXPECT_EQ(back.wavelengthNm, in.wavelengthNm);
  ASSERT_EQ(back.sets.size(), 1u);
  EXPECT_EQ(back.sets[0].name, "pictures");
  EXPECT_EQ(back.sets[0].values, readings);
  EXPECT_EQ(back.readingUncertainty, in.readingUncertainty);
  EXPECT_FALSE(back.zoneRadius.has_value());
  for (const ZoneRadius radius : {ZoneRadius::MidPoint, ZoneRadius::Rms, ZoneRadius::Balance}) {
    in.zoneRadius = radius;
    EXPECT_EQ(readToml(tomlTest(in, readings), "written.toml").zoneRadius, radius);
  }
  in.zoneRadius.reset();
  in.units = Units::Millimetres;
  in.source = Source::Moving;
  in.readingUncertainty.clear();
  const TestInput metric = readToml(tomlTest(in, readings), "written.toml");
  EXPECT_EQ(metric.units, Units::Millimetres);
  EXPECT_EQ(metric.source, Source::Moving);
  EXPECT_TRUE(metric.readingUncertainty.empty());
}

TEST(TomlInput, DefaultsAreMillimetresMovingSourceFullDiscParaboloidAt560nm) {
  const TestInput in = readToml(
      "diameter = 200\nradius_of_curvature = 2000\nedges = [40, 70, 100]\n"
      "[[readings]]\nvalues = [0, 1.2, 2.6]\n",
      "d.toml");
  EXPECT_EQ(in.units, Units::Millimetres);
  EXPECT_EQ(in.source, Source::Moving);
  EXPECT_EQ(in.innerEdge, 0);
  EXPECT_EQ(in.conic, -1);
  EXPECT_EQ(in.wavelengthNm, 560);
  EXPECT_EQ(in.sets.size(), 1u);
}

TEST(TomlInput, ReadingUncertaintyIsOneValueForEveryZoneOrOnePerZone) {
  const std::string head =
      "diameter = 200\nradius_of_curvature = 2000\nedges = [40, 70, 100]\n"
      "[[readings]]\nvalues = [0, 1.2, 2.6]\n";
  EXPECT_TRUE(readToml(head, "none.toml").readingUncertainty.empty());
  EXPECT_EQ(readToml("reading_uncertainty = 0.02\n" + head, "one.toml").readingUncertainty,
            (std::vector<double>{0.02, 0.02, 0.02}));
  EXPECT_EQ(
      readToml("reading_uncertainty = [0.01, 0.03, 0]\n" + head, "each.toml").readingUncertainty,
      (std::vector<double>{0.01, 0.03, 0}));
}

struct BadCase {
  const char* name;
  const char* text;
  int line;
  const char* field;
  const char* problem;  // a part of the message
};

class BadToml : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadToml, NamesTheFileTheLineAndTheField) {
  const BadCase& c = GetParam();
  try {
    readToml(c.text, "bad.toml");
    ADD_FAILURE() << "accepted";
  } catch (const InputError& error) {
    EXPECT_EQ(error.file(), "bad.toml");
    EXPECT_EQ(error.line(), c.line) << error.what();
    EXPECT_EQ(error.field(), c.field) << error.what();
    EXPECT_NE(error.problem().find(c.problem), std::string::npos) << error.what();
    EXPECT_EQ(std::string(error.what()).rfind("bad.toml:", 0), 0u) << error.what();
  }
}

#define TAIL "[[readings]]\nvalues = [0, 1, 2]\n"
INSTANTIATE_TEST_SUITE_P(
    Table, BadToml,
    ::testing::Values(
        BadCase{"edges_not_increasing",
                "diameter = 200\nradius_of_curvature = 2000\nedges = [40, 30, 100]\n" TAIL, 3,
                "edges[2]", "increase"},
        BadCase{"edge_past_the_rim",
                "diameter = 200\nradius_of_curvature = 2000\nedges = [40, 70, 105.01]\n" TAIL, 3,
                "edges[3]", "more than 5 % of the radius"},
        BadCase{"uncertainty_count",
                "diameter = 200\nradius_of_curvature = 2000\nedges = [40, 70, 100]\n"
                "reading_uncertainty = [0.01, 0.02]\n" TAIL,
                4, "reading_uncertainty", "2 values for 3 zones"},
        BadCase{"uncertainty_negative",
                "diameter = 200\nradius_of_curvature = 2000\nedges = [40, 70, 100]\n"
                "reading_uncertainty = [0.01, -0.02, 0]\n" TAIL,
                4, "reading_uncertainty[2]", "negative"},
        BadCase{"zone_radius_unknown",
                "diameter = 200\nradius_of_curvature = 2000\nedges = [40, 70, 100]\n"
                "zone_radius = \"mid-point\"\n" TAIL,
                4, "zone_radius", "\"mid\", \"rms\" or \"balance\""},
        BadCase{"uncertainty_a_string",
                "diameter = 200\nradius_of_curvature = 2000\nedges = [40, 70, 100]\n"
                "reading_uncertainty = \"0.02\"\n" TAIL,
                4, "reading_uncertainty", "number"},
        BadCase{"wrong_count",
                "diameter = 200\nradius_of_curvature = 2000\nedges = [40, 70, 100]\n"
                "[[readings]]\nvalues = [0, 1]\n",
                5, "readings[1].values", "2 readings for 3 zones"},
        BadCase{"second_set_wrong_count",
                "diameter = 200\nradius_of_curvature = 2000\nedges = [40, 70, 100]\n" TAIL
                "[[readings]]\nname = \"b\"\nvalues = [0, 1, 2, 3]\n",
                8, "readings[2].values", "4 readings for 3 zones"},
        BadCase{"zero_radius",
                "diameter = 200\nradius_of_curvature = 0\nedges = [40, 70, 100]\n" TAIL, 2,
                "radius_of_curvature", "greater than 0"},
        BadCase{"negative_focal_length",
                "diameter = 200\nfocal_length = -5\nedges = [40, 70, 100]\n" TAIL, 2,
                "focal_length", "greater than 0"},
        BadCase{"unknown_key",
                "diameter = 200\nradius_of_curvature = 2000\nedge = [40, 70, 100]\n" TAIL, 3,
                "edge", "unknown key"},
        BadCase{"empty_key", "diameter = 200\n\"\" = 1\n", 2, "\"\"", "unknown key"},
        BadCase{"quoted_key", "diameter = 200\n\"a b\" = 1\n", 2, "\"a b\"", "unknown key"},
        BadCase{"unknown_key_in_a_set",
                "diameter = 200\nradius_of_curvature = 2000\nedges = [40, 70, 100]\n"
                "[[readings]]\nvalues = [0, 1, 2]\nnmae = \"x\"\n",
                6, "readings[1].nmae", "unknown key"},
        BadCase{"both_lengths",
                "diameter = 200\nradius_of_curvature = 2000\nfocal_length = 1000\n"
                "edges = [40, 70, 100]\n" TAIL,
                3, "focal_length", "not both"},
        BadCase{"no_radius", "diameter = 200\nedges = [40, 70, 100]\n" TAIL, 0,
                "radius_of_curvature", "missing"},
        BadCase{"one_zone",
                "diameter = 200\nradius_of_curvature = 2000\nedges = [100]\n"
                "[[readings]]\nvalues = [0]\n",
                3, "edges", "from 2 to 64"},
        BadCase{"inner_edge_past_first",
                "diameter = 200\nradius_of_curvature = 2000\ninner_edge = 40\n"
                "edges = [40, 70, 100]\n" TAIL,
                4, "edges[1]", "inner_edge"},
        BadCase{"a_string_for_a_number", "diameter = \"200\"\nradius_of_curvature = 2000\n", 1,
                "diameter", "number"},
        BadCase{"not_a_number",
                "diameter = nan\nradius_of_curvature = 2000\nedges = [40, 70, 100]\n" TAIL, 1,
                "diameter", "finite"},
        BadCase{"bad_units", "units = \"cm\"\n", 1, "units", "\"mm\" or \"in\""},
        BadCase{"bad_source", "diameter = 200\nradius_of_curvature = 2000\nsource = \"still\"\n", 3,
                "source", "moving"},
        BadCase{"readings_not_tables",
                "diameter = 200\nradius_of_curvature = 2000\nedges = [40, 70, 100]\n"
                "readings = [1, 2, 3]\n",
                4, "readings[1]", "table"},
        BadCase{"no_readings",
                "diameter = 200\nradius_of_curvature = 2000\nedges = [40, 70, 100]\n", 0,
                "readings", "missing"},
        BadCase{"syntax", "diameter = 200\nradius_of_curvature = = 2000\n", 2, "TOML", ""},
        BadCase{"zero_wavelength",
                "diameter = 200\nradius_of_curvature = 2000\nwavelength_nm = 0\n"
                "edges = [40, 70, 100]\n" TAIL,
                3, "wavelength_nm", "greater than 0"}),
    [](const auto& info) { return std::string(info.param.name); });
#undef TAIL

// The record the program writes, read by entry: the last by default, another by number.
TEST(TestRecord, TheLastEntryByDefaultAndAnotherByNumber) {
  const std::string record = testing::programRecord().string();
  const TestInput last = readTestFile(record);
  EXPECT_EQ(last.origin, record);
  EXPECT_EQ(last.diameter, 150);
  EXPECT_EQ(last.radiusOfCurvature, 1800);
  EXPECT_EQ(last.conic, 0);
  EXPECT_EQ(last.edges, (std::vector<double>{30, 50, 65, 75}));
  ASSERT_EQ(last.sets.size(), 1u);
  EXPECT_EQ(last.sets[0].values, (std::vector<double>{0, 0.1, 0.2, 0.3}));
  const TestInput first = readTestFile(record, 1);
  EXPECT_EQ(first.diameter, 200);
  EXPECT_EQ(first.radiusOfCurvature, 2000);
  EXPECT_EQ(first.conic, -1);
  EXPECT_EQ(first.edges, (std::vector<double>{40, 70, 100}));
  ASSERT_EQ(first.sets.size(), 1u);
  EXPECT_EQ(first.sets[0].values, (std::vector<double>{0, 1.2, 2.6}));
  // The worked example, as the interactive program saved it, gives the screens' figure.
  const Report report = reduceReport(first);
  ASSERT_TRUE(report.classic.has_value());
  EXPECT_EQ(report.classic->oneOverN, 3.4f);
  for (const TestInput* in : {&first, &last}) {
    EXPECT_EQ(in->units, Units::Millimetres);
    EXPECT_EQ(in->source, Source::Moving);
    EXPECT_EQ(in->innerEdge, 0);
    EXPECT_EQ(in->yMagnification, 1);
    EXPECT_EQ(in->wavelengthNm, 560);
  }
  try {
    readTestFile(record, 3);
    ADD_FAILURE() << "entry 3 of 2 read";
  } catch (const InputError& error) {
    EXPECT_EQ(error.field(), "entries");
  }
}

// A record of version 1, where lambda_fraction was named lambdaFraction, reads as the same
// record of version 2 does.
TEST(TestRecord, BothVersionsRead) {
  const std::string text = testing::readFile(testing::programRecord());
  ASSERT_NE(text.find("\"version\": 2,"), std::string::npos);
  std::string old = text;
  old.replace(old.find("\"version\": 2,"), 13, "\"version\": 1,");
  for (std::size_t at; (at = old.find("\"lambda_fraction\"")) != std::string::npos;)
    old.replace(at, 17, "\"lambdaFraction\"");
  for (const int entry : {1, 2}) {
    const TestInput now = readRecord(text, "2.json", entry);
    const TestInput before = readRecord(old, "1.json", entry);
    EXPECT_EQ(before.diameter, now.diameter);
    EXPECT_EQ(before.edges, now.edges);
    EXPECT_EQ(before.sets[0].values, now.sets[0].values);
    const Report reportBefore = reduceReport(before), reportNow = reduceReport(now);
    ASSERT_EQ(reportBefore.classic.has_value(), reportNow.classic.has_value());
    if (reportNow.classic) {
      EXPECT_EQ(reportBefore.classic->oneOverN, reportNow.classic->oneOverN);
    }
  }
}

// A record of five entries: mirror A, mirror B, then A twice with new readings, the last of
// them reduced again for a new magnification of the graph.
std::string recordOfFiveEntries() {
  auto entry = [](double diameter, const char* readings) {
    return std::string(R"({"inputs": {"diameter": )") + std::to_string(diameter) +
           R"(, "radius_of_curvature": 2000, "conic": -1, "outer_radii": [40, 70, 100], )"
           R"("readings": )" +
           readings + "}}";
  };
  return R"({"format": "cuchilla-test-record", "version": 2, "entries": [)" +
         entry(200, "[0, 1.2, 2.6]") + ", " + entry(250, "[0, 1.0, 2.0]") + ", " +
         entry(200, "[0, 1.3, 2.7]") + ", " + entry(200, "[0, 1.1, 2.5]") + ", " +
         entry(200, "[0, 1.1, 2.5]") + "]}";
}

TEST(TestRecord, SameMirrorSetsAreTheEntriesBeforeItOfThatMirror) {
  const std::string text = recordOfFiveEntries();
  using Sets = std::vector<std::vector<double>>;
  const struct {
    int entry;
    RecordSets sets;
    Sets values;
    std::vector<std::string> names;
  } cases[] = {
      // The last: entries 3 and 4 (5 is 4 reduced again); entry 2 measured another mirror,
      // so entry 1 is no set of it although it measured the same one.
      {0, RecordSets::SameMirror, {{0, 1.3, 2.7}, {0, 1.1, 2.5}}, {"set 1", "set 2"}},
      {4, RecordSets::SameMirror, {{0, 1.3, 2.7}, {0, 1.1, 2.5}}, {"set 1", "set 2"}},
      {3, RecordSets::SameMirror, {{0, 1.3, 2.7}}, {"readings"}},
      {2, RecordSets::SameMirror, {{0, 1.0, 2.0}}, {"readings"}},
      {1, RecordSets::SameMirror, {{0, 1.2, 2.6}}, {"readings"}},
      // The command line's default: the entry alone.
      {0, RecordSets::Entry, {{0, 1.1, 2.5}}, {"readings"}},
      {4, RecordSets::Entry, {{0, 1.1, 2.5}}, {"readings"}},
  };
  for (const auto& c : cases) {
    const TestInput in = readRecord(text, "five.json", c.entry, c.sets);
    Sets values;
    std::vector<std::string> names;
    for (const ReadingSet& set : in.sets) {
      values.push_back(set.values);
      names.push_back(set.name);
    }
    EXPECT_EQ(values, c.values) << "entry " << c.entry;
    EXPECT_EQ(names, c.names) << "entry " << c.entry;
  }
  // A file read by its name gives the same sets.
  const std::string path = std::string(CUCHILLA_TEST_OUT) + "/five-entries.json";
  {
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(text.c_str(), file);
    std::fclose(file);
  }
  EXPECT_EQ(readTestFile(path, 0, RecordSets::SameMirror).sets.size(), 2u);
  EXPECT_EQ(readTestFile(path).sets.size(), 1u);
}

struct BadRecord {
  const char* name;
  const char* text;
  int entry;
  int line;
  const char* field;
};

class BadRecords : public ::testing::TestWithParam<BadRecord> {};

TEST_P(BadRecords, NameTheFieldByItsPath) {
  const BadRecord& c = GetParam();
  try {
    readRecord(c.text, "r.json", c.entry);
    ADD_FAILURE() << "accepted";
  } catch (const InputError& error) {
    EXPECT_EQ(error.file(), "r.json");
    EXPECT_EQ(error.line(), c.line) << error.what();
    EXPECT_EQ(error.field(), c.field) << error.what();
  }
}

#define HEAD R"({"format": "cuchilla-test-record", "version": 1, "entries": [{"inputs": )"
INSTANTIATE_TEST_SUITE_P(
    Table, BadRecords,
    ::testing::Values(
        BadRecord{"syntax", "{\"format\":\n\"cuchilla-test-record\",\n\"version\": 1,,}", 0, 3,
                  "JSON"},
        BadRecord{"other_format", R"({"format": "other", "version": 1, "entries": []})", 0, 0,
                  "format"},
        BadRecord{"other_version",
                  R"({"format": "cuchilla-test-record", "version": 3, "entries": []})", 0, 0,
                  "version"},
        BadRecord{"no_entries",
                  R"({"format": "cuchilla-test-record", "version": 1, "entries": []})", 0, 0,
                  "entries"},
        BadRecord{
            "entry_past_the_end",
            HEAD
            R"({"diameter": 200, "focal_length": 1000, "conic": -1, "outer_radii": [40, 100], "readings": [0, 1]}}]})",
            2, 0, "entries"},
        BadRecord{
            "missing_readings",
            HEAD
            R"({"diameter": 200, "focal_length": 1000, "conic": -1, "outer_radii": [40, 100]}}]})",
            0, 0, "entries[1].inputs.readings"},
        BadRecord{
            "a_reading_not_a_number",
            HEAD
            R"({"diameter": 200, "focal_length": 1000, "conic": -1, "outer_radii": [40, 100], "readings": [0, "x"]}}]})",
            0, 0, "entries[1].inputs.readings[2]"},
        BadRecord{
            "radii_not_increasing",
            HEAD
            R"({"diameter": 200, "focal_length": 1000, "conic": -1, "outer_radii": [40, 30], "readings": [0, 1]}}]})",
            0, 0, "entries[1].inputs.outer_radii[2]"},
        BadRecord{
            "zone_count_disagrees",
            HEAD
            R"({"diameter": 200, "focal_length": 1000, "conic": -1, "zone_count": 3, "outer_radii": [40, 100], "readings": [0, 1]}}]})",
            0, 0, "entries[1].inputs.zone_count"}),
    [](const auto& info) { return std::string(info.param.name); });
#undef HEAD

TEST(TestFile, AMissingFileIsBadInput) {
  try {
    readTestFile("/nonexistent/test.toml");
    ADD_FAILURE() << "accepted";
  } catch (const InputError& error) {
    EXPECT_EQ(error.file(), "/nonexistent/test.toml");
    EXPECT_EQ(error.field(), "file");
  }
}

}  // namespace
}  // namespace cuchilla::report

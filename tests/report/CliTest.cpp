// SPDX-License-Identifier: GPL-3.0-or-later
// cuchilla-report as a program: its outputs, files, messages, languages and exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>

#include "report/RunReport.h"
#include "report/model/MaskGeometry.h"
#include "support/ProgramRecord.h"

namespace cuchilla::report {
namespace {

namespace fs = std::filesystem;

const std::string kFixtures = CUCHILLA_SOURCE_DIR "/tests/report/fixtures/";

using runs::Outcome;
using runs::slurp;

Outcome run(const std::string& arguments,
            const std::string& environment = "LANG=C LANGUAGE= LC_ALL=") {
  return runs::runReport(arguments, environment);
}

fs::path output(const std::string& name) {
  return runs::outputPath(name);
}

TEST(ReportJson, HasTheFieldsScriptsReadInWaves) {
  const Outcome r = run(kFixtures + "worked-example.toml --format json");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j.at("format"), "cuchilla-report");
  EXPECT_EQ(j.at("version"), 2);
  EXPECT_EQ(j.at("confidence"), 0.9);
  EXPECT_NEAR(j.at("classic").at("surface_pv_waves").get<double>(), 0.2943, 1e-4);
  // Single-precision values as the shortest decimal that reads back to the same single.
  EXPECT_EQ(j.at("classic").at("one_over_n").get<double>(), 3.4);
  EXPECT_NE(r.out.find("\"one_over_n\": 3.4,"), std::string::npos) << r.out;
  for (const char* key : {"surface_pv_waves", "wavefront_pv_waves", "one_over_n"}) {
    const double value = j.at("classic").at(key).get<double>();
    char shortest[32];
    const auto end = std::to_chars(shortest, shortest + 31, static_cast<float>(value)).ptr;
    EXPECT_EQ(std::strtod(std::string(shortest, end).c_str(), nullptr), value) << key;
  }
  EXPECT_NEAR(j.at("chord").at("surface_pv_waves").get<double>(), 0.2943, 1e-4);
  EXPECT_DOUBLE_EQ(j.at("chord").at("wavefront_pv_waves").get<double>(),
                   2 * j.at("chord").at("surface_pv_waves").get<double>());
  // One set and no stated uncertainty: no interval, and no warning.
  EXPECT_TRUE(j.at("chord").at("surface_pv_waves_interval").is_null());
  EXPECT_TRUE(j.at("uncertainty").is_null());
  EXPECT_TRUE(j.at("warnings").empty());
  EXPECT_TRUE(j.at("best_parabola").at("surface_pv_waves").is_number());
  EXPECT_DOUBLE_EQ(j.at("best_parabola").at("wavefront_pv_waves").get<double>(),
                   2 * j.at("best_parabola").at("surface_pv_waves").get<double>());
  EXPECT_DOUBLE_EQ(j.at("rms").at("wavefront_waves").get<double>(),
                   2 * j.at("rms").at("surface_waves").get<double>());
  EXPECT_GT(j.at("rms").at("strehl").get<double>(), 0);
  EXPECT_LE(j.at("rms").at("strehl").get<double>(), 1);
  EXPECT_TRUE(j.at("best_conic").at("conic").is_number());
  EXPECT_TRUE(j.at("best_conic").at("surface_rms_waves").is_number());
  ASSERT_EQ(j.at("zones").size(), 3u);
  for (const char* key :
       {"h", "width", "theoretical", "reading", "spread", "error", "slope", "height"}) {
    EXPECT_TRUE(j.at("zones")[1].at(key).is_number()) << key;
  }
  EXPECT_EQ(j.at("zones")[2].at("h"), 85.0);
  EXPECT_EQ(j.at("zones")[2].at("reading"), 2.6);
  ASSERT_EQ(j.at("sets").size(), 1u);
  EXPECT_TRUE(j.at("sets")[0].at("name").is_string());
  EXPECT_TRUE(j.at("sets")[0].at("best_parabola_surface_pv_waves").is_number());
  EXPECT_TRUE(j.at("sets")[0].at("surface_rms_waves").is_number());
}

// The record the program wrote for the worked example reports as the worked example typed
// into TOML does: only the file's name and the set's name differ.
TEST(ReportJson, TheProgramsRecordReportsAsTheSameTestInToml) {
  const std::string record = testing::programRecord().string();
  Outcome r = run("'" + record + "' --entry 1 --format json");
  ASSERT_EQ(r.status, 0) << r.err;
  auto fromRecord = nlohmann::json::parse(r.out);
  r = run(kFixtures + "worked-example.toml --format json");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto fromToml = nlohmann::json::parse(r.out);
  nlohmann::json differences = nlohmann::json::array();
  for (const auto& change : nlohmann::json::diff(fromToml, fromRecord)) {
    const std::string path = change.at("path");
    if (!path.ends_with("/file") && !path.ends_with("/name")) differences.push_back(change);
  }
  EXPECT_EQ(differences, nlohmann::json::array()) << differences.dump(1);
  EXPECT_NEAR(fromRecord.at("classic").at("one_over_n").get<double>(), 3.4, 1e-6);
  // The last entry by default: the sphere.
  r = run("'" + record + "' --format json");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(nlohmann::json::parse(r.out).at("input").at("diameter"), 150.0);
}

// The classic screens' figure only where it applies; the chord and every other row in the
// report's own convention; intervals beside every figure with two sets or more.
TEST(ReportJson, ClassicOnlyWhereItAppliesAndIntervalsBesideEachFigure) {
  Outcome r = run(kFixtures + "worked-example.toml --format json --zone-radius rms");
  ASSERT_EQ(r.status, 0) << r.err;
  auto j = nlohmann::json::parse(r.out);
  EXPECT_FALSE(j.contains("classic"));
  EXPECT_GE(j.at("chord").at("surface_pv_waves").get<double>(),
            j.at("best_parabola").at("surface_pv_waves").get<double>());

  r = run(kFixtures + "two-sets.toml --format json --confidence 0.95");
  ASSERT_EQ(r.status, 0) << r.err;
  j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j.at("confidence"), 0.95);
  EXPECT_FALSE(j.contains("classic"));
  const struct {
    const char* object;
    const char* figure;
  } figures[] = {{"chord", "surface_pv_waves"},
                 {"chord", "wavefront_pv_waves"},
                 {"best_parabola", "surface_pv_waves"},
                 {"best_parabola", "wavefront_pv_waves"},
                 {"rms", "surface_waves"},
                 {"rms", "wavefront_waves"},
                 {"rms", "strehl"},
                 {"best_conic", "conic"}};
  for (const auto& f : figures) {
    const auto& interval = j.at(f.object).at(std::string(f.figure) + "_interval");
    ASSERT_EQ(interval.size(), 2u) << f.object << "." << f.figure;
    EXPECT_LT(interval[0].get<double>(), interval[1].get<double>()) << f.object << "." << f.figure;
  }
  for (const auto& zone : j.at("zones")) EXPECT_EQ(zone.at("height_interval").size(), 2u);
  EXPECT_EQ(j.at("uncertainty").at("source"), "sets");
  EXPECT_GE(j.at("uncertainty").at("sets_for_ten_percent").get<int>(), 2);
  // A narrower confidence gives a narrower interval.
  const auto wide = j.at("best_parabola").at("surface_pv_waves_interval");
  r = run(kFixtures + "two-sets.toml --format json --confidence 0.5");
  const auto narrow =
      nlohmann::json::parse(r.out).at("best_parabola").at("surface_pv_waves_interval");
  EXPECT_LT(narrow[1].get<double>() - narrow[0].get<double>(),
            wide[1].get<double>() - wide[0].get<double>());
  EXPECT_EQ(run(kFixtures + "two-sets.toml --confidence 1").status, 2);
}

// A sheet whose last edge lies a little past the rim is reduced as given, with a warning
// naming the edge and the rim on standard error and in the JSON; farther out it is refused.
TEST(RealSheets, AnEdgeUpToFivePercentPastTheRimIsReducedWithAWarning) {
  const std::string sheet =
      "units = \"in\"\ndiameter = 16\nradius_of_curvature = 140\n"
      "edges = [2.9, 4.5, 5.8, 7.0, 8.10]\n[[readings]]\n"
      "values = [0.03, 0.09, 0.16, 0.23, 0.31]\n";
  std::ofstream(output("past-rim.toml")) << sheet;
  const std::string file = (fs::path(CUCHILLA_TEST_OUT) / "report" / "past-rim.toml").string();
  Outcome r = run(file + " --format json");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("warning: " + file +
                       ": edges[5]: 8.1 in lies 1.25 % of the radius past "
                       "the rim (8 in); reduced as given"),
            std::string::npos)
      << r.err;
  const auto j = nlohmann::json::parse(r.out);
  ASSERT_EQ(j.at("warnings").size(), 1u);
  EXPECT_EQ(j.at("warnings")[0].at("field"), "edges[5]");
  EXPECT_EQ(j.at("warnings")[0].at("edge"), 8.1);
  EXPECT_EQ(j.at("warnings")[0].at("rim"), 8.0);
  r = run(file, "LANG=es_ES.UTF-8 LANGUAGE= LC_ALL=");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("aviso"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("reduced as given"), std::string::npos) << r.err;

  std::ofstream(output("far-past-rim.toml"))
      << "units = \"in\"\ndiameter = 16\nradius_of_curvature = 140\n"
         "edges = [2.9, 4.5, 5.8, 7.0, 8.41]\n[[readings]]\n"
         "values = [0.03, 0.09, 0.16, 0.23, 0.31]\n";
  r = run((fs::path(CUCHILLA_TEST_OUT) / "report" / "far-past-rim.toml").string());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("edges[5]: lies past the rim by more than 5 %"), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.empty());
}

// A problem that counts is told in the count's plural form of the language.
TEST(CommandLine, ProblemsThatCountInBothLanguages) {
  const struct {
    const char* values;
    const char* environment;
    const char* message;
  } cases[] = {
      {"[0]", "LANG=C LANGUAGE= LC_ALL=", "readings[1].values: has 1 reading for 3 zones"},
      {"[0, 1]", "LANG=C LANGUAGE= LC_ALL=", "readings[1].values: has 2 readings for 3 zones"},
      {"[0]",
       "LANG=es_ES.UTF-8 LANGUAGE= LC_ALL=", "readings[1].values: tiene 1 lectura para 3 zonas"},
      {"[0, 1]",
       "LANG=es_ES.UTF-8 LANGUAGE= LC_ALL=", "readings[1].values: tiene 2 lecturas para 3 zonas"},
  };
  for (const auto& c : cases) {
    std::ofstream(output("counts.toml"))
        << "diameter = 200\nfocal_length = 1000\nedges = [40, 70, 100]\n[[readings]]\nvalues = "
        << c.values << "\n";
    const Outcome r =
        run((fs::path(CUCHILLA_TEST_OUT) / "report" / "counts.toml").string(), c.environment);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.environment << ": " << r.err;
  }
}

TEST(ReportCsv, IsTheZoneTableWithOneColumnPerSet) {
  const Outcome r = run(kFixtures + "two-sets.toml --format csv");
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line,
            "zone,h,width,theoretical,\"first, evening\",\"second\",reading,spread,error,slope,"
            "height,outlier,height_lo,height_hi,band_reading,tolerance,inside\r");
  int rows = 0;
  while (std::getline(lines, line)) ++rows;
  EXPECT_EQ(rows, 5);
}

TEST(ReportText, SummaryFirstThenZonesAndSets) {
  const Outcome r = run(kFixtures + "two-sets.toml --average median --zone-radius rms");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto at = [&](const char* text) { return r.out.find(text); };
  ASSERT_NE(at("P-V about the best parabola"), std::string::npos) << r.out;
  ASSERT_NE(at("Zones (lengths and readings in in"), std::string::npos) << r.out;
  ASSERT_NE(at("Each set on its own"), std::string::npos) << r.out;
  EXPECT_LT(at("Strehl ratio"), at("Zones ("));
  EXPECT_LT(at("Zones ("), at("Each set on its own"));
  EXPECT_NE(at("the median of 2 sets"), std::string::npos);
  EXPECT_NE(at("sqrt((r[i-1]^2 + r[i]^2) / 2)"), std::string::npos);
  EXPECT_NE(at("first, evening"), std::string::npos);
}

TEST(ReportText, ControlCharactersInNamesReachTheTerminalEscaped) {
  const fs::path toml = output("control\x1b[2J.toml");
  std::ofstream(toml)
      << "diameter = 200\nradius_of_curvature = 2000\nedges = [40, 70, 100]\n"
         "[[readings]]\nname = \"esc\\u001b[31mred\"\nvalues = [0, 1, 2]\n"
         "[[readings]]\nname = \"nul\\u0000line\\nbreak\\u007f\"\nvalues = [0, 1, 2]\n"
         "[[readings]]\nname = \"csi\\u009b2J ok \\u00e1\"\nvalues = [0, 1, 2]\n";
  const Outcome r = run("'" + toml.string() + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* shown : {"control\\x1B[2J.toml", "esc\\x1B[31mred",
                            "nul\\x00line\\x0Abreak\\x7F", "csi\\u009B2J ok \xC3\xA1"}) {
    EXPECT_NE(r.out.find(shown), std::string::npos) << shown << "\n" << r.out;
  }
  for (std::size_t i = 0; i < r.out.size(); ++i) {
    const auto c = static_cast<unsigned char>(r.out[i]);
    EXPECT_TRUE(c >= 0x20 || c == '\n') << "a raw control character " << int(c) << " at " << i;
    if (c == 0xC2 && i + 1 < r.out.size()) {
      EXPECT_FALSE(static_cast<unsigned char>(r.out[i + 1]) <= 0x9F) << "a raw C1 control at " << i;
    }
  }
}

TEST(ReportText, SpanishWhenTheLocaleAsksForIt) {
  for (const char* environment :
       {"LANG=es_ES.UTF-8 LANGUAGE= LC_ALL=", "LANG=C LC_ALL= LANGUAGE= LC_MESSAGES=es_AR.UTF-8"}) {
    const Outcome r = run(kFixtures + "worked-example.toml", environment);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("superficie"), std::string::npos) << environment << "\n" << r.out;
    EXPECT_NE(r.out.find("Relación de Strehl"), std::string::npos) << environment << "\n" << r.out;
    EXPECT_EQ(r.out.find("Strehl ratio"), std::string::npos) << environment;
  }
  const Outcome english =
      run(kFixtures + "worked-example.toml", "LANG=fr_FR.UTF-8 LANGUAGE= LC_ALL=");
  EXPECT_NE(english.out.find("Strehl ratio"), std::string::npos);
}

// Counts and sizes read as the language says them: "Mirror: diameter 8 in", "1 set" and
// "2 sets", in English and in Spanish; the intervals as "1/n (1/lo – 1/hi, 90 %)".
TEST(ReportText, PluralFormsAndIntervalsInBothLanguages) {
  std::ofstream(output("one-set.toml"))
      << "units = \"in\"\ndiameter = 8\nfocal_length = 48\nedges = [1.6, 2.6, 3.4, 4]\n"
         "reading_uncertainty = [0.002, 0.002, 0.008, 0.002]\n"
         "[[readings]]\nvalues = [0.01, 0.04, 0.08, 0.11]\n";
  const std::string oneSet = (fs::path(CUCHILLA_TEST_OUT) / "report" / "one-set.toml").string();
  const struct {
    std::string arguments, environment;
    std::vector<std::string> present, absent;
  } cases[] = {
      {oneSet,
       "LANG=C LANGUAGE= LC_ALL=",
       {"Mirror: diameter 8 in, R = 96 in", "4 zones from r0 = 0 in",
        "Intervals, wavefront (from the stated reading uncertainty, simulated):",
        "The zone that scatters most: 3.",
        "Reading uncertainty up to 0.008 in (one standard deviation), per zone"},
       {"in in diameter", "1 sets", "1 more sets"}},
      {oneSet,
       "LANG=es_ES.UTF-8 LANGUAGE= LC_ALL=",
       {"Espejo: diámetro 8 in", "4 zonas desde r0", "La zona que más se dispersa: 3."},
       {"Mirror", "zones"}},
      {kFixtures + "two-sets.toml",
       "LANG=C LANGUAGE= LC_ALL=",
       {"Readings: the mean of 2 sets", "Intervals, wavefront (from the scatter of 2 sets):"},
       {"2 set:", "2 set)"}},
      {kFixtures + "two-sets.toml",
       "LANG=es_ES.UTF-8 LANGUAGE= LC_ALL=",
       {"Lecturas: la media de 2 series", "(de la dispersión de 2 series)"},
       {" sets", " set "}},
  };
  for (const auto& c : cases) {
    const Outcome r = run(c.arguments, c.environment);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const auto& text : c.present) {
      EXPECT_NE(r.out.find(text), std::string::npos) << c.environment << ": " << text << "\n"
                                                     << r.out;
    }
    for (const auto& text : c.absent) {
      EXPECT_EQ(r.out.find(text), std::string::npos) << c.environment << ": " << text << "\n"
                                                     << r.out;
    }
  }
  const Outcome r = run(oneSet + " --confidence 0.95");
  const std::regex line(
      "P-V about the best parabola +1/[0-9.]+ \\((1/[0-9.]+|1/∞) – 1/[0-9.]+, 95 %\\)");
  EXPECT_TRUE(std::regex_search(r.out, line)) << r.out;
}

// A perfect mirror's one set with a stated uncertainty: its P-Vs and RMS are at the
// readings' noise floor, given as upper bounds ("at most 1/n", the Strehl ratio "at least"),
// in the JSON as [0, hi] (the Strehl ratio's [lo, 1]) with no number of sets to bring the
// P-V within 10 %; an imperfect mirror's intervals keep both ends.
TEST(ReportText, FiguresAtTheNoiseFloorAreUpperBoundsInBothLanguages) {
  const std::string mirror = "diameter = 200\nfocal_length = 1200\nedges = [40, 70, 100]\n";
  // output() names a file anew (removing any of that name): each is named once.
  const fs::path zeroesFile = output("floor-zeroes.toml"),
                 perfectFile = output("floor-perfect.toml"),
                 imperfectFile = output("floor-imperfect.toml"),
                 nearlyFile = output("floor-nearly.toml");
  std::ofstream(zeroesFile) << mirror << "[[readings]]\nvalues = [0, 0, 0]\n";
  const Outcome zeroes = run("'" + zeroesFile.string() + "' --format json");
  ASSERT_EQ(zeroes.status, 0) << zeroes.err;
  const auto zones = nlohmann::json::parse(zeroes.out).at("zones");
  std::string perfect;
  for (const auto& zone : zones) {
    char value[40];
    std::snprintf(value, sizeof value, "%.17g",
                  zone.at("theoretical").get<double>() - zones[0].at("theoretical").get<double>());
    perfect += (perfect.empty() ? "" : ", ") + std::string(value);
  }
  const std::string stated = mirror + "reading_uncertainty = 0.01\n[[readings]]\nvalues = [";
  std::ofstream(perfectFile) << stated << perfect << "]\n";
  std::ofstream(imperfectFile) << stated << "0, 1.2, 2.6]\n";
  // Off the perfect readings (0, 0.546875, 1.421875) by far less than their uncertainty.
  std::ofstream(nearlyFile) << stated << "0, 0.5469, 1.4222]\n";
  const std::string english = "LANG=C LANGUAGE= LC_ALL=",
                    spanish = "LANG=es_ES.UTF-8 LANGUAGE= LC_ALL=";
  const std::string bound =
      "The P-V is within the readings' noise: its interval is an upper bound.";
  const struct {
    fs::path file;
    std::string environment;
    bool atFloor;
    std::vector<std::string> present, absent;
  } cases[] = {
      {perfectFile,
       english,
       true,
       {"P-V about the best parabola       - (at most 1/",
        "P-V about the chord               - (at most 1/",
        "RMS about the best focus          - (at most 1/",
        "Strehl ratio                      1.000 (at least 0.", bound},
       {"1/∞", "more set", "within ±10 %"}},
      {perfectFile,
       spanish,
       true,
       {"(a lo sumo 1/", "(al menos 0.",
        "El P-V está dentro del ruido de las lecturas: su intervalo es una cota superior."},
       {"at most", "at least", bound}},
      {nearlyFile,
       english,
       true,
       {"P-V about the best parabola       1/4188.5 (at most 1/", bound},
       {"1/∞", "more set", "within ±10 %"}},
      {imperfectFile,
       english,
       false,
       {" – 1/", " – 0.", "within ±10 %"},
       {"at most", "at least", bound}},
  };
  for (const auto& c : cases) {
    const std::string file = "'" + c.file.string() + "'";
    const Outcome text = run(file, c.environment);
    ASSERT_EQ(text.status, 0) << text.err;
    for (const auto& wanted : c.present) {
      EXPECT_NE(text.out.find(wanted), std::string::npos) << c.file << ": " << wanted << "\n"
                                                          << text.out;
    }
    for (const auto& unwanted : c.absent) {
      EXPECT_EQ(text.out.find(unwanted), std::string::npos) << c.file << ": " << unwanted << "\n"
                                                            << text.out;
    }
    const Outcome json = run(file + " --format json");
    ASSERT_EQ(json.status, 0) << json.err;
    const auto j = nlohmann::json::parse(json.out);
    const struct {
      const char* figure;
      nlohmann::json value, interval;
    } figures[] = {
        {"chord", j["chord"]["wavefront_pv_waves"], j["chord"]["wavefront_pv_waves_interval"]},
        {"best parabola", j["best_parabola"]["wavefront_pv_waves"],
         j["best_parabola"]["wavefront_pv_waves_interval"]},
        {"rms", j["rms"]["wavefront_waves"], j["rms"]["wavefront_waves_interval"]},
    };
    for (const auto& f : figures) {
      const double value = f.value.get<double>(), lo = f.interval[0].get<double>(),
                   hi = f.interval[1].get<double>();
      EXPECT_EQ(lo == 0, c.atFloor) << c.file << ": " << f.figure;
      EXPECT_LE(lo, value) << c.file << ": " << f.figure;
      EXPECT_GT(hi, value) << c.file << ": " << f.figure;
    }
    EXPECT_EQ(j["rms"]["strehl_interval"][1].get<double>() == 1, c.atFloor) << c.file;
    EXPECT_EQ(j["uncertainty"]["sets_for_ten_percent"].get<int>() == 0, c.atFloor) << c.file;
  }
}

TEST(Plot, EachFormatIsWrittenByItsExtension) {
  const struct {
    const char* name;
    std::string signature;
  } cases[] = {{"plot.png", "\x89PNG"}, {"plot.svg", "<?xml"}, {"plot.pdf", "%PDF"}};
  for (const auto& c : cases) {
    const fs::path file = output(c.name);
    const Outcome r = run(kFixtures + "two-sets.toml --plot " + file.string());
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
    EXPECT_EQ(slurp(file).substr(0, c.signature.size()), c.signature) << c.name;
  }
  // With --tolerance the band's panel lies below the profile's: a taller picture.
  const fs::path png = fs::path(CUCHILLA_TEST_OUT) / "report" / "plot.png",
                 band = output("band.png");
  ASSERT_EQ(run(kFixtures + "two-sets.toml --plot " + band.string() + " --tolerance").status, 0);
  auto height = [](const std::string& png) {  // IHDR's height, big-endian at byte 20
    unsigned value = 0;
    for (int i = 20; i < 24; ++i) value = value << 8 | static_cast<unsigned char>(png[i]);
    return value;
  };
  EXPECT_GT(height(slurp(band)), height(slurp(png)) + 200);
  const Outcome alone = run(kFixtures + "two-sets.toml --tolerance");
  EXPECT_EQ(alone.status, 2);
  EXPECT_NE(alone.err.find("--tolerance applies to a --plot only"), std::string::npos);
  const fs::path gif = output("plot.gif");
  const Outcome bad = run(kFixtures + "two-sets.toml --plot " + gif.string());
  EXPECT_EQ(bad.status, 2);
  EXPECT_TRUE(bad.out.empty());
  EXPECT_FALSE(fs::exists(gif));
  const Outcome unwritable = run(kFixtures + "two-sets.toml --plot /nonexistent/dir/plot.png");
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_NE(unwritable.err.find("/nonexistent/dir/plot.png"), std::string::npos);
}

TEST(Plot, EveryFileIsWrittenWholeOrNotAtAllWithTheReason) {
  // A folder of its own: the other tests, run at the same time, write into the shared one,
  // and their temporary files are not this test's to find.
  const fs::path dir = fs::path(CUCHILLA_TEST_OUT) / "report-whole-or-nothing";
  fs::remove_all(dir);
  const std::string plot = kFixtures + "two-sets.toml --plot ";
  const std::string mask = "mask --diameter 200 --focal-length 1200 --output ";
  // Where nothing can be written: status 1, the file and the reason on one line.
  const struct {
    std::string arguments;
    std::string message;
  } failures[] = {
      {plot + (dir / "fifo.pdf").string(),
       "cannot write " + (dir / "fifo.pdf").string() + ": not a regular file"},
      {mask + (dir / "fifo.pdf").string(),
       "cannot write " + (dir / "fifo.pdf").string() + ": not a regular file"},
      {mask + "/nonexistent/mask.svg",
       "cannot write /nonexistent/mask.svg: No such file or directory"},
      {plot + (dir / "folder.png").string(),
       "cannot write " + (dir / "folder.png").string() + ": Is a directory"},
  };
  fs::create_directories(dir / "folder.png");
  fs::remove(dir / "fifo.pdf");
  ASSERT_EQ(::mkfifo((dir / "fifo.pdf").c_str(), 0600), 0);
  for (const auto& c : failures) {
    const Outcome r = run(c.arguments);
    EXPECT_EQ(r.status, 1) << c.arguments;
    EXPECT_EQ(r.err, "cuchilla-report: " + c.message + "\n") << c.arguments;
  }
  // A pipe (as a device) in the file's place is neither written to nor replaced.
  EXPECT_EQ(fs::status(dir / "fifo.pdf").type(), fs::file_type::fifo);
  // A link in the file's place (here to /dev/full, which takes nothing) is replaced by the
  // whole file, never written through.
  for (const char* name : {"link.pdf", "link.svg", "link.png", "mask-link.pdf"}) {
    const fs::path link = dir / name;
    fs::create_symlink("/dev/full", link);
    const Outcome r = run((std::string(name).starts_with("mask") ? mask : plot) + link.string());
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    EXPECT_FALSE(fs::is_symlink(link)) << name;
    const std::string bytes = slurp(link);
    EXPECT_GT(bytes.size(), 1000u) << name;
    if (std::string(name).ends_with(".pdf")) {
      EXPECT_EQ(bytes.substr(0, 4), "%PDF") << name;
      EXPECT_NE(bytes.find("%%EOF", bytes.size() - 16), std::string::npos) << name;
    }
  }
  for (const auto& entry : fs::directory_iterator(dir)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".cuchilla-tmp")) << entry.path();
  }
}

TEST(Mask, SuggestedZonesAreTheClassicScreensOnes) {
  // The entry screens offer 4 zones of 44, 66, 84 and 100 mm for D = 200, F = 1200 and
  // 5 zones of 38, 58, 74, 87, 100 mm when asked for 5.
  MaskRequest request;
  request.diameter = 200;
  request.focalLength = 1200;
  EXPECT_EQ(maskEdges(request), (std::vector<double>{44, 66, 84, 100}));
  request.zoneCount = 5;
  EXPECT_EQ(maskEdges(request), (std::vector<double>{38, 58, 74, 87, 100}));
  // In inches: the same millimetre suggestion, given in inches.
  MaskRequest inches;
  inches.units = Units::Inches;
  inches.diameter = 200 / 25.4;
  inches.focalLength = 1200 / 25.4;
  const std::vector<double> edges = maskEdges(inches);
  ASSERT_EQ(edges.size(), 4u);
  EXPECT_NEAR(edges[0], 44 / 25.4, 1e-5);
  EXPECT_NEAR(edges[3], 100 / 25.4, 1e-5);
  inches.diameter = 8;  // 203.2 mm: the last radius taken, 102 mm, is cut to the rim
  inches.focalLength = 48;
  EXPECT_EQ(maskEdges(inches).back(), 4.0);
  // The screens round the last radius of a 153 mm mirror to 77 mm: the mask ends at the rim.
  MaskRequest odd;
  odd.diameter = 153;
  odd.focalLength = 1000;
  odd.zoneCount = 3;
  EXPECT_EQ(maskEdges(odd), (std::vector<double>{40, 60, 76.5}));
  request.edges = {30, 60, 90};
  EXPECT_EQ(maskEdges(request), request.edges);
}

TEST(Mask, TrueSizePagesAndRefusals) {
  const fs::path pdf = output("mask.pdf");
  Outcome r =
      run("mask --diameter 200 --focal-length 1200 --inner-edge 15 --output " + pdf.string());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = slurp(pdf);
  EXPECT_EQ(text.substr(0, 4), "%PDF");
  // A4 landscape in points.
  EXPECT_NE(text.find("/MediaBox [ 0 0 841.889764 595.275591 ]"), std::string::npos);
  const fs::path svg = output("mask.svg");
  r =
      run("mask --diameter 6 --focal-length 36 --units in --paper letter --edges 1.2,1.8,2.4,3 "
          "--output " +
          svg.string());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(slurp(svg).find("width=\"792pt\" height=\"612pt\""), std::string::npos);

  // Larger than the paper: pages of the paper's size, as many as the tiles.
  const struct {
    const char* arguments;
    const char* mediaBox;
    std::size_t pages;
  } tiled[] = {
      {"--diameter 400 --focal-length 2000", "/MediaBox [ 0 0 841.889764 595.275591 ]", 4},
      {"--diameter 600 --focal-length 3000", "/MediaBox [ 0 0 595.275591 841.889764 ]", 8},
      {"--diameter 400 --focal-length 2000 --paper A3", "/MediaBox [ 0 0 841.889764 1190.551181 ]",
       2},
      {"--diameter 400 --focal-length 2000 --paper 300x200",
       "/MediaBox [ 0 0 850.393701 566.929134 ]", 4},
  };
  for (const auto& c : tiled) {
    const fs::path file = output("tiled.pdf");
    r = run(std::string("mask ") + c.arguments + " --output " + file.string());
    ASSERT_EQ(r.status, 0) << c.arguments << ": " << r.err;
    const std::string pages = slurp(file);
    EXPECT_NE(pages.find(c.mediaBox), std::string::npos) << c.arguments;
    std::size_t count = 0;
    for (auto at = pages.find("/Type /Page %"); at != std::string::npos;
         at = pages.find("/Type /Page %", at + 1)) {
      ++count;
    }
    EXPECT_EQ(count, c.pages) << c.arguments;
  }

  const struct {
    const char* arguments;
    const char* message;
  } refusals[] = {
      {"mask --diameter 400 --focal-length 2000 --output OUT.svg",
       "4 pages is written as FILE.pdf"},
      {"mask --diameter 200 --focal-length 1200 --edges 40,30,100 --output OUT",
       "cuchilla-report: --edges[2]: must be greater than the one before\n"},
      {"mask --diameter 200 --focal-length 1200 --edges 40,70,101 --output OUT", "rim"},
      {"mask --diameter 200 --focal-length 1200 --zones 1 --output OUT", "--zones"},
      {"mask --diameter 200 --focal-length 0 --output OUT",
       "cuchilla-report: --focal-length: must be greater than 0\n"},
      {"mask --diameter 200 --output OUT", "--focal-length is needed without a test FILE"},
      {"mask --diameter 200 --focal-length 1200", "--output is needed"},
      // A length that single precision holds as 0 or as infinity: the suggestion has no
      // zones for it, and the length is the one named.
      {"mask --diameter 200 --focal-length 1e-46 --output OUT",
       "cuchilla-report: --focal-length: is beyond the classic screens' suggestion of the zones: "
       "give --edges\n"},
      // A mirror too small for the suggestion's whole millimetres: it is named, not the
      // edges, which were not given.
      {"mask --diameter 0.01 --focal-length 0.05 --output OUT",
       "cuchilla-report: --diameter: is too small for the classic screens' suggestion of the "
       "zones, in whole millimetres: give --edges\n"},
      {"mask --diameter 1e-46 --focal-length 1200 --output OUT", "beyond the classic screens'"},
      {"mask --diameter 200 --focal-length 1e39 --output OUT", "beyond the classic screens'"},
      {"mask --diameter 200 --focal-length 1200 --output mask.png", "FILE.pdf or FILE.svg"},
      {"mask --diameter 200 --focal-length 1200 --paper B5 --output OUT", "B5: not a paper"},
      {"mask --diameter 200 --focal-length 1200 --paper 90x400 --output OUT", "--paper"},
      {"mask --diameter 9000 --focal-length 20000 --paper 100x100 --output OUT", "200 pages"},
      {"mask TEST --diameter 200 --output OUT", "--diameter: the test FILE gives it"},
      {"mask TEST --zones 4 --output OUT", "--zones: the test FILE gives it"},
      {"mask /nonexistent.toml --output OUT", "/nonexistent.toml: file: cannot be read"},
  };
  for (const auto& c : refusals) {
    const fs::path out = output("refused.pdf");
    std::string arguments = c.arguments;
    if (const auto at = arguments.find("OUT"); at != std::string::npos)
      arguments.replace(at, 3, out.string());
    if (const auto at = arguments.find("TEST"); at != std::string::npos)
      arguments.replace(at, 4, kFixtures + "worked-example.toml");
    const Outcome refused = run(arguments);
    EXPECT_EQ(refused.status, 2) << c.arguments;
    EXPECT_NE(refused.err.find(c.message), std::string::npos) << c.arguments << ": " << refused.err;
    EXPECT_EQ(refused.err.find("cuchilla-report: cuchilla-report"), std::string::npos)
        << refused.err;
    EXPECT_FALSE(fs::exists(out)) << c.arguments;
    EXPECT_FALSE(fs::exists(out.string() + ".svg")) << c.arguments;
  }
}

TEST(Mask, FromATestFileItsDiameterZonesAndInnerEdge) {
  // examples/report.toml: D = 200 mm, R = 2400 mm, r0 = 15 mm, edges 38 ... 100 mm.
  const fs::path svg = output("from-test.svg");
  Outcome r = run("mask " + std::string(CUCHILLA_SOURCE_DIR) + "/examples/report.toml --output " +
                  svg.string());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string drawn = slurp(svg);
  const std::string flags = output("from-flags.svg").string();
  r =
      run("mask --diameter 200 --focal-length 1200 --inner-edge 15 --edges 38,58,74,87,100 "
          "--output " +
          flags);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(drawn, slurp(flags));
  // A test record the program wrote (in millimetres, from the centre): its last entry.
  const fs::path record = output("from-record.svg");
  r = run("mask '" + testing::programRecord().string() + "' --output " + record.string());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string flagsRecord = output("from-record-flags.svg").string();
  r = run("mask --diameter 150 --focal-length 900 --edges 30,50,65,75 --output " + flagsRecord);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(record), slurp(flagsRecord));
  // A last edge past the rim, which the report takes with a warning, is cut at the rim.
  const fs::path past = output("past-the-rim.toml");
  std::ofstream(past) << "diameter = 200\nfocal_length = 1000\nedges = [40, 70, 103]\n"
                         "[[readings]]\nvalues = [0, 1, 2]\n";
  const fs::path cut = output("past-the-rim.svg");
  r = run("mask " + past.string() + " --output " + cut.string());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string atRim = output("at-the-rim.svg").string();
  r = run("mask --diameter 200 --focal-length 1000 --edges 40,70,100 --output " + atRim);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(cut), slurp(atRim));
}

TEST(Mask, MessagesInSpanishWithOnePrefix) {
  const std::string spanish = "LANG=es_ES.UTF-8 LANGUAGE= LC_ALL=";
  const struct {
    const char* arguments;
    const char* message;
  } cases[] = {
      {"mask --diameter 200 --focal-length 0 --output x.pdf",
       "cuchilla-report: --focal-length: debe ser mayor que 0\n"},
      {"mask --diameter 200 --focal-length 1200 --edges 40,30,100 --output x.pdf",
       "cuchilla-report: --edges[2]: debe ser mayor que el anterior\n"},
      {"mask --diameter 200 --output x.pdf",
       "cuchilla-report: --focal-length hace falta sin un ARCHIVO de prueba\n"},
      {"mask --diameter 200 --focal-length 1200 --paper B5 --output x.pdf",
       "cuchilla-report: B5: no es un papel"},
      {"mask --diameter 400 --focal-length 2000 --output x.svg",
       "cuchilla-report: x.svg: una máscara de 4 páginas se escribe como ARCHIVO.pdf\n"},
      // What the command line's parser refuses, in the same words.
      {"mask --diameter abc --focal-length 1000 --output x.pdf",
       "cuchilla-report: --diameter: abc no es un número\n"
       "Pruebe 'cuchilla-report mask --help' para más información.\n"},
      {"mask --diameter 200 --focal-length 1000 --output x.pdf --nope",
       "cuchilla-report: sobra: --nope\n"},
      {"mask --units cm --diameter 200 --focal-length 1000 --output x.pdf",
       "cuchilla-report: --units: cm no es ninguno de {in,mm}\n"},
      {"mask --zones 4 --edges 40,70,100 --diameter 200 --focal-length 1000 --output x.pdf",
       "cuchilla-report: --zones y --edges se excluyen\n"},
      {"mask --diameter", "cuchilla-report: --diameter necesita su valor\n"},
      {"--confidence 2 x.toml",
       "cuchilla-report: --confidence: 2 no está entre 0.5 y 0.999\n"
       "Pruebe 'cuchilla-report --help' para más información.\n"},
  };
  for (const auto& c : cases) {
    const Outcome r = run(c.arguments, spanish);
    EXPECT_EQ(r.status, 2) << c.arguments;
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << c.arguments << ": " << r.err;
  }
}

// Three sets, the first typed wrongly: the report names it, --drop-set leaves it out and
// the report says which sets it used, in both languages and in the JSON.
TEST(CommandLine, DropSetLeavesASetOutAndTheReportSaysWhichItUsed) {
  const fs::path file = output("typo.toml");
  std::ofstream(file) << "diameter = 200\nradius_of_curvature = 2400\nedges = [40, 70, 100]\n"
                         "[[readings]]\nvalues = [0.5, 1.6, 26]\n"
                         "[[readings]]\nname = \"retyped\"\nvalues = [0.5, 1.5, 2.6]\n"
                         "[[readings]]\nvalues = [0.52, 1.55, 2.58]\n";
  const std::string path = file.string();
  Outcome all = run("'" + path + "'");
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_NE(all.out.find("! set 1 lies far from the others: with it left out no zone above is an "
                         "outlier; --drop-set 1 leaves it out\n"),
            std::string::npos)
      << all.out;
  EXPECT_EQ(all.out.find("Sets used"), std::string::npos);
  const Outcome spanish = run("'" + path + "'", "LANG=es_ES.UTF-8 LANGUAGE=es LC_ALL=");
  EXPECT_NE(spanish.out.find("! la serie 1 se aleja de las demás"), std::string::npos)
      << spanish.out;

  for (const char* options : {"--drop-set 1 FILE", "FILE --drop-set 1"}) {
    std::string arguments = options;
    arguments.replace(arguments.find("FILE"), 4, "'" + path + "'");
    const Outcome dropped = run(arguments);
    EXPECT_EQ(dropped.status, 0) << options << ": " << dropped.err;
    EXPECT_NE(dropped.out.find("Readings: the mean of 2 sets\n"
                               "Sets used: 2 (retyped), 3; left out (--drop-set): 1\n"),
              std::string::npos)
        << dropped.out;
    EXPECT_EQ(dropped.out.find("lies far"), std::string::npos) << dropped.out;
    // The zone table's columns keep the sets' numbers.
    EXPECT_NE(dropped.out.find("set 2     set 3"), std::string::npos) << dropped.out;
  }
  const Outcome json = run("'" + path + "' --drop-set 3 --drop-set 1 --format json");
  ASSERT_EQ(json.status, 0) << json.err;
  const auto document = nlohmann::json::parse(json.out);
  EXPECT_EQ(
      document["dropped_sets"],
      nlohmann::json::parse(R"([{"number": 1, "name": "set 1"}, {"number": 3, "name": "set 3"}])"));
  EXPECT_EQ(document["sets"].size(), 1u);
  EXPECT_FALSE(document.contains("far_set"));
  const auto every = nlohmann::json::parse(run("'" + path + "' --format json").out);
  EXPECT_EQ(every["far_set"], nlohmann::json::parse(R"({"number": 1, "name": "set 1"})"));
  EXPECT_FALSE(every.contains("dropped_sets"));

  const Outcome bad = run("'" + path + "' --drop-set 4");
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "cuchilla-report: " + path + ": --drop-set: the test has 3 sets, not 4\n");
}

// --reading-uncertainty states one reading's uncertainty for a test of one set (a record
// says none): the report is the one the same test gives with `reading_uncertainty` in its
// TOML, one value for every zone or one per zone, and it takes the place of the file's own.
TEST(CommandLine, ReadingUncertaintyGivesOneSetItsIntervals) {
  const fs::path plain = output("stated-uncertainty.toml");
  const std::string test = "diameter = 200\nfocal_length = 1000\nedges = [40, 70, 100]\n";
  const std::string set = "[[readings]]\nvalues = [0, 1.2, 2.6]\n";
  std::ofstream(plain) << test << set;
  const auto reportOf = [](const std::string& arguments) {
    const Outcome r = run(arguments + " --format json");
    EXPECT_EQ(r.status, 0) << arguments << ": " << r.err;
    auto document = nlohmann::json::parse(r.out.empty() ? R"({"input": {}})" : r.out);
    document["input"].erase("file");
    return document;
  };
  const struct {
    const char* option;
    const char* key;  // the same in the TOML
    std::vector<double> perZone;
  } cases[] = {
      {"0.01", "0.01", {0.01, 0.01, 0.01}},
      {"0.005,0.01,0.02", "[0.005, 0.01, 0.02]", {0.005, 0.01, 0.02}},
  };
  for (const auto& c : cases) {
    const fs::path stated = output("one-set-stated.toml");
    // The file's own uncertainty, which the option replaces.
    std::ofstream(stated) << test << "reading_uncertainty = " << c.key << "\n" << set;
    const auto wanted = reportOf("'" + stated.string() + "'");
    const auto given =
        reportOf("'" + plain.string() + "' --reading-uncertainty " + std::string(c.option));
    EXPECT_EQ(given, wanted) << c.option;
    EXPECT_EQ(given["uncertainty"]["source"], "reading_uncertainty") << c.option;
    EXPECT_EQ(given["input"]["reading_uncertainty"].get<std::vector<double>>(), c.perZone);
    EXPECT_FALSE(given["best_parabola"]["wavefront_pv_waves_interval"].is_null()) << c.option;
    const fs::path other = output("one-set-other.toml");
    std::ofstream(other) << test << "reading_uncertainty = 0.5\n" << set;
    EXPECT_EQ(reportOf("'" + other.string() + "' --reading-uncertainty " + c.option), wanted)
        << c.option << ": in place of the file's";
  }
  // A record says no uncertainty: the option gives its one set intervals.
  const std::string record = "'" + testing::programRecord().string() + "'";
  EXPECT_TRUE(reportOf(record)["uncertainty"].is_null());
  EXPECT_EQ(reportOf(record + " --reading-uncertainty 0.01")["uncertainty"]["source"],
            "reading_uncertainty");

  const struct {
    const char* option;
    const char* message;
  } refused[] = {
      {"0.01,0.02", "--reading-uncertainty: has 2 values for 3 zones\n"},
      {"0.01,0.02,0.03,0.04", "--reading-uncertainty: has 4 values for 3 zones\n"},
      {"-0.01", "--reading-uncertainty: must not be negative\n"},
      {"0.01,inf,0.01", "--reading-uncertainty: not a finite number\n"},
      {"x", "--reading-uncertainty"},
  };
  for (const auto& c : refused) {
    const Outcome r = run("'" + plain.string() + "' --reading-uncertainty " + c.option);
    EXPECT_EQ(r.status, 2) << c.option;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.option << ": " << r.err;
    EXPECT_TRUE(r.out.empty()) << c.option;
  }
}

TEST(CommandLine, HelpVersionAndBadInput) {
  Outcome r = run("--help");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("--zone-radius"), std::string::npos);
  EXPECT_NE(r.out.find("mask"), std::string::npos);
  r = run("--version");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "cuchilla-report (cuchilla) 1.0.0");
  EXPECT_NE(r.out.find("GNU GPL version 3 or later"), std::string::npos) << r.out;
  r = run("mask --help");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("--focal-length"), std::string::npos);

  const struct {
    const char* arguments;
    const char* message;
  } failures[] = {
      {"", "FILE"},
      {"--no-such-option x.toml", "no-such-option"},
      {"--format xml FILE", "--format"},
      {"--zone-radius max FILE", "--zone-radius"},
      {"/nonexistent.toml", "/nonexistent.toml: file: cannot be read"},
      {"BAD", "bad-edges.toml:3: edges[2]: edges must increase"},
      {"RECORD --entry 5", "entries"},
      {"FILE --entry 1", "--entry"},
      {"FILE --average mode", "--average"},
      {"FILE --sets same-mirror", "--sets applies to a JSON test record only"},
      {"RECORD --sets all", "--sets"},
      {"FILE --drop-set 0", "--drop-set: N is a whole number from 1\n"},
      {"FILE --drop-set x", "--drop-set: N is a whole number from 1\n"},
      // Files that are no test files, refused before a byte is read.
      {"/dev/zero", "/dev/zero: file: is not a regular file"},
      {"DIR", "report: file: is a folder, not a test file"},
      {"DIR/.json", ".json: file: is a folder, not a test file"},
      // A number past double precision in a record.
      {"HUGE", "huge.json: JSON: a number is out of the range of double precision"},
      {"HUGE_NEGATIVE", "huge-negative.json: JSON: a number is out of the range"},
      // The entries are counted from 1, said in a short line.
      {"RECORD --entry 0", "--entry: K is a whole number from 1\n"},
      {"RECORD --entry -1", "--entry"},
  };
  const fs::path dir = fs::path(CUCHILLA_TEST_OUT) / "report";
  fs::create_directories(dir / ".json");
  const std::string record = slurp(testing::programRecord());
  std::ofstream(output("huge.json")) << std::string(record).replace(record.find("1.2"), 3, "1e400");
  std::ofstream(output("huge-negative.json"))
      << std::string(record).replace(record.find("-1.0"), 4, "-1e999");
  std::ofstream(output("bad-edges.toml"))
      << "diameter = 200\nfocal_length = 1000\nedges = [40, 40, 100]\n"
         "[[readings]]\nvalues = [0, 1, 2]\n";
  for (const auto& c : failures) {
    std::string arguments = c.arguments;
    for (const auto& [word, path] :
         {std::pair<std::string, std::string>{"FILE", kFixtures + "worked-example.toml"},
          {"BAD", (dir / "bad-edges.toml").string()},
          {"RECORD", testing::programRecord().string()},
          {"HUGE_NEGATIVE", (dir / "huge-negative.json").string()},
          {"HUGE", (dir / "huge.json").string()},
          {"DIR", dir.string()}}) {
      if (const auto at = arguments.find(word); at != std::string::npos)
        arguments.replace(at, word.size(), path);
    }
    r = run(arguments);
    EXPECT_EQ(r.status, 2) << c.arguments;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.arguments << ": " << r.err;
    EXPECT_TRUE(r.out.empty()) << c.arguments;
    EXPECT_LT(r.err.size(), 300u) << c.arguments << ": " << r.err;
  }
}

// A standard output that cannot be written (a full disk) is said, with the system's
// reason, and fails the run, whatever the command.
TEST(CommandLine, AFullStandardOutputIsSaid) {
  const std::string history = CUCHILLA_SOURCE_DIR "/examples/history/evening-1.toml";
  for (const std::string& arguments :
       {kFixtures + "worked-example.toml", "history " + history,
        "compare " + history + " " + history, std::string("--help"),
        std::string("photos " CUCHILLA_SOURCE_DIR "/examples/photos/pictures.toml")}) {
    const Outcome r =
        runs::runCommand("env LANG=C LANGUAGE= LC_ALL= sh -c '" CUCHILLA_REPORT_BINARY " " +
                         arguments + " >/dev/full'");
    EXPECT_EQ(r.status, 1) << arguments;
    EXPECT_EQ(r.err, "cuchilla-report: cannot write the standard output: No space left on device\n")
        << arguments;
  }
}

}  // namespace
}  // namespace cuchilla::report

// SPDX-License-Identifier: GPL-3.0-or-later
// cuchilla-report's reduction: the published case, the classic figure of the worked
// example, synthesised exact conics, and the invariants every test must keep.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>

#include "report/model/ReportReduction.h"
#include "report/readers/Readers.h"

namespace cuchilla::report {
namespace {

TestInput workedExample() {
  TestInput in;
  in.origin = "worked example";
  in.diameter = 200;
  in.radiusOfCurvature = 2000;
  in.conic = -1;
  in.edges = {40, 70, 100};
  in.sets = {{"typed", {0, 1.2, 2.6}}};
  return in;
}

TEST(PublishedCase, SixInchSphereIsOneTwelvePointSixAndAConicOfZero) {
  const Report report =
      reduceReport(readTestFile(CUCHILLA_SOURCE_DIR "/examples/published/sphere-6in-f12.toml"));
  EXPECT_NEAR(1 / (2 * report.bestParabolaSurfaceWaves), 12.6, 0.05);
  ASSERT_TRUE(report.bestConic.has_value());
  EXPECT_NEAR(*report.bestConic, 0, 1e-9);
  EXPECT_NEAR(report.bestConicRmsSurfaceWaves, 0, 1e-9);
  EXPECT_FALSE(report.classic.has_value());  // inches, a fixed source, 548.64 nm
}

TEST(ClassicFigure, WorkedExampleGivesTheScreensOneOverThreePointFour) {
  const Report report = reduceReport(workedExample());
  ASSERT_TRUE(report.classic.has_value());
  EXPECT_EQ(report.classic->oneOverN, 3.4f);
  EXPECT_NEAR(report.classic->surfaceWaves, 1 / 3.398188, 1e-5);
  // The double-precision chord agrees with the single-precision screens.
  EXPECT_NEAR(report.chordSurfaceWaves, report.classic->surfaceWaves, 1e-5);
  TestInput shifted = workedExample();
  shifted.wavelengthNm = 560.0000001;  // not the screens' wavelength: no classic figure
  const Report dbl = reduceReport(shifted);
  EXPECT_FALSE(dbl.classic.has_value());
  EXPECT_NEAR(dbl.chordSurfaceWaves, report.classic->surfaceWaves, 1e-5);
  // The best parabola never gives more than the chord.
  EXPECT_LE(dbl.bestParabolaSurfaceWaves, dbl.chordSurfaceWaves + 1e-12);
}

// The screens' figure is given only for a test they reduce as the report does: a moving
// source, r0 = 0, one set, the mid-point, 560 nm (and millimetres, at most 10 zones, the
// edges within the rim); the chord row is always the report's own.
TEST(ClassicFigure, OnlyWhereTheScreensApply) {
  const struct {
    const char* name;
    void (*change)(TestInput&, Options&);
  } cases[] = {
      {"rms zone radius", [](TestInput&, Options& o) { o.zoneRadius = ZoneRadius::Rms; }},
      {"fixed source",
       [](TestInput& in, Options&) {
         in.source = Source::Fixed;
         for (double& v : in.sets[0].values) v *= 2;
       }},
      {"central hole", [](TestInput& in, Options&) { in.innerEdge = 5; }},
      {"two sets", [](TestInput& in, Options&) { in.sets.push_back(in.sets[0]); }},
      {"550 nm", [](TestInput& in, Options&) { in.wavelengthNm = 550; }},
      {"inches",
       [](TestInput& in, Options&) {
         in.units = Units::Inches;
         in.diameter /= 25.4;
         in.radiusOfCurvature /= 25.4;
         for (double& v : in.edges) v /= 25.4;
         for (double& v : in.sets[0].values) v /= 25.4;
       }},
      {"edge past the rim", [](TestInput& in, Options&) { in.edges.back() = 101; }},
  };
  for (const auto& c : cases) {
    TestInput in = workedExample();
    Options options;
    c.change(in, options);
    const Report report = reduceReport(in, options);
    EXPECT_FALSE(report.classic.has_value()) << c.name;
    EXPECT_GT(report.chordSurfaceWaves, 0) << c.name;
    EXPECT_LE(report.bestParabolaSurfaceWaves, report.chordSurfaceWaves * (1 + 1e-12)) << c.name;
  }
  // With the RMS zone radius the chord is the report's own, not the screens' mid-point one:
  // the worked example reads 1/2.8 about the best parabola and so no better about the chord.
  Options rms;
  rms.zoneRadius = ZoneRadius::Rms;
  const Report report = reduceReport(workedExample(), rms);
  EXPECT_NEAR(1 / report.bestParabolaSurfaceWaves, 2.83, 0.01);
  EXPECT_GE(report.chordSurfaceWaves, report.bestParabolaSurfaceWaves);
}

// Every reading equal to T_i: an exact conic of the target.
struct ExactCase {
  const char* name;
  Units units;
  Source source;
  double innerEdge;
  double conic;
  ZoneRadius zoneRadius;
};

class ExactConic : public ::testing::TestWithParam<ExactCase> {};

TEST_P(ExactConic, GivesZeroEverywhereAndTheTargetConic) {
  const ExactCase& c = GetParam();
  const double unit = c.units == Units::Inches ? 1 / 25.4 : 1.0;
  TestInput in;
  in.units = c.units;
  in.diameter = 250 * unit;
  in.radiusOfCurvature = 2500 * unit;
  in.conic = c.conic;
  in.source = c.source;
  in.innerEdge = c.innerEdge * unit;
  for (double r : {40.0, 62.0, 80.0, 95.0, 110.0, 125.0}) in.edges.push_back(r * unit);
  const double k = c.source == Source::Fixed ? 2 : 1;
  ReadingSet set{"exact", {}};
  // The balance radius is traced exactly for the target's conic, where it has one.
  const std::vector<double> traced = exactBalanceRadii(in);
  double previous = in.innerEdge;
  for (double r : in.edges) {
    const double a = previous;
    const std::size_t i = set.values.size();
    const double h =
        c.zoneRadius == ZoneRadius::Rms                          ? std::sqrt((a * a + r * r) / 2)
        : c.zoneRadius == ZoneRadius::Balance && !traced.empty() ? traced[i]
        : c.zoneRadius == ZoneRadius::Balance
            ? std::sqrt(0.6 * (std::pow(r, 5) - std::pow(a, 5)) / (std::pow(r, 3) - std::pow(a, 3)))
            : (a + r) / 2;
    set.values.push_back(-k * c.conic * h * h / (2 * in.radiusOfCurvature) + 0.5 * unit);
    previous = r;
  }
  in.sets = {set};
  const Report report = reduceReport(in, {c.zoneRadius, Average::Mean});
  EXPECT_NEAR(report.chordSurfaceWaves, 0, 1e-9);
  EXPECT_NEAR(report.bestParabolaSurfaceWaves, 0, 1e-9);
  EXPECT_NEAR(report.rmsSurfaceWaves, 0, 1e-9);
  EXPECT_NEAR(report.strehl, 1, 1e-12);
  ASSERT_TRUE(report.bestConic.has_value());
  EXPECT_NEAR(*report.bestConic, c.conic, 1e-6);
  EXPECT_NEAR(report.bestConicRmsSurfaceWaves, 0, 1e-9);
  for (const ZoneRow& zone : report.zones) {
    EXPECT_NEAR(zone.height, 0, 1e-9);
    EXPECT_NEAR(zone.slope, 0, 1e-9);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExactConic,
    ::testing::Values(
        ExactCase{"mm_moving_full", Units::Millimetres, Source::Moving, 0, -1,
                  ZoneRadius::MidPoint},
        ExactCase{"mm_fixed_full", Units::Millimetres, Source::Fixed, 0, -1, ZoneRadius::MidPoint},
        ExactCase{"mm_moving_hole", Units::Millimetres, Source::Moving, 20, -1,
                  ZoneRadius::MidPoint},
        ExactCase{"mm_fixed_hole", Units::Millimetres, Source::Fixed, 20, -1, ZoneRadius::MidPoint},
        ExactCase{"in_moving_full", Units::Inches, Source::Moving, 0, -1, ZoneRadius::MidPoint},
        ExactCase{"in_fixed_hole", Units::Inches, Source::Fixed, 20, -1, ZoneRadius::MidPoint},
        ExactCase{"in_moving_hole_rms", Units::Inches, Source::Moving, 20, -1, ZoneRadius::Rms},
        ExactCase{"mm_fixed_ellipse", Units::Millimetres, Source::Fixed, 0, -0.5, ZoneRadius::Rms},
        ExactCase{"mm_moving_hyperbola", Units::Millimetres, Source::Moving, 10, -1.8,
                  ZoneRadius::MidPoint},
        ExactCase{"mm_moving_full_balance", Units::Millimetres, Source::Moving, 0, -1,
                  ZoneRadius::Balance},
        ExactCase{"in_fixed_hole_balance", Units::Inches, Source::Fixed, 20, -1,
                  ZoneRadius::Balance}),
    [](const auto& info) { return std::string(info.param.name); });

// The figures that describe the mirror, to compare two reductions of one test.
void expectSameFigures(const Report& a, const Report& b, const std::string& what) {
  SCOPED_TRACE(what);
  const double tolerance = 1e-9;
  EXPECT_NEAR(a.chordSurfaceWaves, b.chordSurfaceWaves, tolerance);
  EXPECT_NEAR(a.bestParabolaSurfaceWaves, b.bestParabolaSurfaceWaves, tolerance);
  EXPECT_NEAR(a.rmsSurfaceWaves, b.rmsSurfaceWaves, tolerance);
  EXPECT_NEAR(a.strehl, b.strehl, tolerance);
  ASSERT_EQ(a.bestConic.has_value(), b.bestConic.has_value());
  if (a.bestConic) {
    EXPECT_NEAR(*a.bestConic, *b.bestConic, 1e-6);
  }
  EXPECT_NEAR(a.bestConicRmsSurfaceWaves, b.bestConicRmsSurfaceWaves, tolerance);
  ASSERT_EQ(a.zones.size(), b.zones.size());
  for (std::size_t i = 0; i < a.zones.size(); ++i) {
    EXPECT_NEAR(a.zones[i].height, b.zones[i].height, tolerance) << "zone " << i + 1;
    EXPECT_NEAR(a.zones[i].slope, b.zones[i].slope, 1e-6) << "zone " << i + 1;
  }
}

// Random mirrors and readings near a paraboloid's, in double precision throughout (the
// wavelength is not the screens', so no figure goes through single precision).
TestInput randomTest(std::mt19937& random) {
  std::uniform_real_distribution<double> unit(0, 1);
  TestInput in;
  in.diameter = 100 + 400 * unit(random);
  in.radiusOfCurvature = in.diameter * (6 + 14 * unit(random));
  in.conic = -1;
  in.wavelengthNm = 550;
  in.innerEdge = unit(random) < 0.5 ? 0 : in.diameter * 0.1 * unit(random);
  const int n = 2 + static_cast<int>(unit(random) * 9);
  for (int i = 1; i <= n; ++i) {
    in.edges.push_back(in.innerEdge +
                       (in.diameter / 2 - in.innerEdge) * std::pow(i / double(n), 0.6));
  }
  ReadingSet set{"random", {}};
  double previous = in.innerEdge;
  for (double r : in.edges) {
    const double h = (previous + r) / 2;
    set.values.push_back(h * h / (2 * in.radiusOfCurvature) + 0.2 * (unit(random) - 0.5));
    previous = r;
  }
  in.sets = {set};
  return in;
}

TEST(Invariants, AConstantAddedToEveryReadingChangesNoFigure) {
  std::mt19937 random(11);
  for (int trial = 0; trial < 50; ++trial) {
    const TestInput in = randomTest(random);
    TestInput shifted = in;
    for (double& v : shifted.sets[0].values) v += 3.75;
    expectSameFigures(reduceReport(in), reduceReport(shifted), "trial " + std::to_string(trial));
  }
}

TEST(Invariants, FixedSourceReadingsTwiceTheMovingOnesGiveTheSameFigures) {
  std::mt19937 random(12);
  for (int trial = 0; trial < 50; ++trial) {
    const TestInput moving = randomTest(random);
    TestInput fixed = moving;
    fixed.source = Source::Fixed;
    for (double& v : fixed.sets[0].values) v *= 2;
    expectSameFigures(reduceReport(moving), reduceReport(fixed), "trial " + std::to_string(trial));
  }
}

TEST(Invariants, TwoIdenticalSetsGiveTheFiguresOfOneWithNoSpread) {
  std::mt19937 random(13);
  for (int trial = 0; trial < 50; ++trial) {
    const TestInput one = randomTest(random);
    TestInput two = one;
    two.sets.push_back(one.sets[0]);
    for (Average average : {Average::Mean, Average::Median}) {
      const Report a = reduceReport(one, {ZoneRadius::MidPoint, average});
      const Report b = reduceReport(two, {ZoneRadius::MidPoint, average});
      expectSameFigures(a, b, "trial " + std::to_string(trial));
      ASSERT_EQ(b.sets.size(), 2u);
      for (const SetFigures& set : b.sets) {
        EXPECT_NEAR(set.bestParabolaSurfaceWaves, a.bestParabolaSurfaceWaves, 1e-9);
        EXPECT_NEAR(set.surfaceRmsWaves, a.rmsSurfaceWaves, 1e-9);
      }
      for (const ZoneRow& zone : b.zones) {
        EXPECT_EQ(zone.spread, 0);
        EXPECT_FALSE(zone.outlier);
      }
    }
  }
}

// The best parabola is the least P-V over every focus shift, and the RMS the least RMS:
// no other shift does better (checked on a fine grid around the optimum).
TEST(Invariants, BestParabolaAndRmsAreMinima) {
  std::mt19937 random(14);
  for (int trial = 0; trial < 20; ++trial) {
    const TestInput in = randomTest(random);
    const Report best = reduceReport(in);
    EXPECT_LE(best.bestParabolaSurfaceWaves, best.chordSurfaceWaves + 1e-12);
    for (double step : {-0.01, -0.001, 0.001, 0.01}) {
      TestInput shifted = in;
      // Moving every reading by -d is the same as moving the focus by d.
      for (double& v : shifted.sets[0].values) v -= step;
      const Report other = reduceReport(shifted);
      EXPECT_NEAR(other.bestParabolaSurfaceWaves, best.bestParabolaSurfaceWaves, 1e-9);
    }
    EXPECT_GE(best.bestParabolaSurfaceWaves, 0);
    EXPECT_LE(best.rmsSurfaceWaves, best.bestParabolaSurfaceWaves / 2 + 1e-12);
    EXPECT_GT(best.strehl, 0);
    EXPECT_LE(best.strehl, 1);
  }
}

// Readings all alike are a focus shift alone: a flat profile, whose P-V is 0 and whose RMS
// rounding must not lift above it, for the whole test and for each set.
TEST(Invariants, AFlatProfileHasNoRmsAboveHalfItsPeakToValleyNorABestParabolaAboveTheChord) {
  for (const std::size_t zones : {2u, 3u, 4u, 7u, 12u}) {
    for (const double reading : {0.1, 0.3, 1.7, 5.0}) {
      TestInput in = workedExample();
      in.conic = 0;
      in.edges.clear();
      for (std::size_t i = 1; i <= zones; ++i) in.edges.push_back(100.0 * i / zones);
      // An edge a hair off its place (as the fuzzer found), so that rounding differs.
      if (zones == 7) in.edges[4] = 71.40000935234425;
      in.sets = {{"flat", std::vector<double>(zones, reading)}, {"again", {}}};
      in.sets[1].values = in.sets[0].values;
      const Report report = reduceReport(in);
      SCOPED_TRACE(std::to_string(zones) + " zones at " + std::to_string(reading));
      EXPECT_LE(report.rmsSurfaceWaves, report.bestParabolaSurfaceWaves / 2);
      for (const SetFigures& set : report.sets) {
        EXPECT_LE(set.surfaceRmsWaves, set.bestParabolaSurfaceWaves / 2);
      }
      EXPECT_LT(report.bestParabolaSurfaceWaves, 1e-12);
      EXPECT_LE(report.bestParabolaSurfaceWaves, report.chordSurfaceWaves);
    }
  }
}

TEST(SeveralSets, MeanMedianSpreadAndTheOutlierFlag) {
  TestInput in = workedExample();
  in.wavelengthNm = 550;
  in.edges = {20, 40, 60, 80, 100};
  in.sets = {{"a", {0.0, 0.10, 0.20, 0.30, 0.40}},
             {"b", {0.0, 0.11, 0.21, 0.31, 0.90}},
             {"c", {0.0, 0.12, 0.22, 0.32, 0.50}}};
  const Report mean = reduceReport(in);
  EXPECT_NEAR(mean.zones[1].reading, 0.11, 1e-12);
  EXPECT_NEAR(mean.zones[4].reading, 0.60, 1e-12);
  EXPECT_NEAR(mean.zones[1].spread, 0.01, 1e-12);
  EXPECT_NEAR(mean.zones[4].spread, std::sqrt(0.07), 1e-12);  // (0.04 + 0.09 + 0.01) / 2
  EXPECT_EQ(mean.zones[0].spread, 0);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(mean.zones[i].outlier) << "zone " << i + 1;
  EXPECT_TRUE(mean.zones[4].outlier);
  const Report median = reduceReport(in, {ZoneRadius::MidPoint, Average::Median});
  EXPECT_NEAR(median.zones[4].reading, 0.50, 1e-12);
  EXPECT_EQ(median.sets.size(), 3u);
  EXPECT_EQ(median.sets[1].name, "b");
  // The per-set figures do not depend on how the sets are averaged.
  EXPECT_EQ(median.sets[1].bestParabolaSurfaceWaves, mean.sets[1].bestParabolaSurfaceWaves);
  // Each set's figures are those of the set reduced alone.
  for (std::size_t s = 0; s < in.sets.size(); ++s) {
    TestInput alone = in;
    alone.sets = {in.sets[s]};
    const Report single = reduceReport(alone);
    EXPECT_NEAR(mean.sets[s].bestParabolaSurfaceWaves, single.bestParabolaSurfaceWaves, 1e-12);
    EXPECT_NEAR(mean.sets[s].surfaceRmsWaves, single.rmsSurfaceWaves, 1e-12);
  }
}

// A set typed wrongly (26 for 2.6) and retyped: the report names it, and leaving it out
// gives the report of the other sets, which says what it left out.
TEST(SeveralSets, ASetFarFromTheOthersIsNamedAndCanBeLeftOut) {
  const std::vector<double> good1 = {0.5, 1.5, 2.6}, good2 = {0.52, 1.55, 2.58},
                            typo = {0.5, 1.6, 26}, good3 = {0.49, 1.52, 2.62};
  using Sets = std::vector<std::vector<double>>;
  const struct {
    const char* name;
    Sets sets;
    std::optional<std::size_t> far;  // its number
  } cases[] = {
      {"the typo first of three", {typo, good1, good2}, 1},
      {"the typo last of three", {good1, good2, typo}, 3},
      {"the typo and its retyping", {typo, good1}, 1},
      {"the retyping first", {good1, typo}, 2},
      {"four sets", {good1, good2, good3, typo}, 4},
      {"sets that agree", {good1, good2, good3}, std::nullopt},
      {"one set", {typo}, std::nullopt},
  };
  for (const auto& c : cases) {
    TestInput in = workedExample();
    in.edges = {40, 70, 100};
    in.sets.clear();
    for (std::size_t s = 0; s < c.sets.size(); ++s)
      in.sets.push_back({"set " + std::to_string(s + 1), c.sets[s]});
    const Report report = reduceReport(in);
    ASSERT_EQ(report.farSet.has_value(), c.far.has_value()) << c.name;
    if (!c.far) continue;
    EXPECT_EQ(report.farSet->number, *c.far) << c.name;
    EXPECT_EQ(report.farSet->name, "set " + std::to_string(*c.far)) << c.name;
    EXPECT_TRUE(report.zones[2].outlier || c.sets.size() == 2) << c.name;

    // Left out, the report is that of the other sets, numbered as in the input.
    Options drop;
    drop.dropSets = {*c.far};
    const Report without = reduceReport(in, drop);
    TestInput others = in;
    others.sets.erase(others.sets.begin() + static_cast<long>(*c.far - 1));
    const Report expected = reduceReport(others);
    EXPECT_EQ(without.bestParabolaSurfaceWaves, expected.bestParabolaSurfaceWaves) << c.name;
    EXPECT_EQ(without.zones[2].reading, expected.zones[2].reading) << c.name;
    EXPECT_LT(without.bestParabolaSurfaceWaves, 1) << c.name;
    ASSERT_EQ(without.droppedSets.size(), 1u) << c.name;
    EXPECT_EQ(without.droppedSets[0].number, *c.far) << c.name;
    std::vector<std::size_t> kept;
    for (std::size_t s = 1; s <= c.sets.size(); ++s)
      if (s != *c.far) kept.push_back(s);
    EXPECT_EQ(without.setNumbers, kept) << c.name;
    EXPECT_FALSE(without.farSet.has_value()) << c.name;
  }
}

TEST(SeveralSets, SetsToLeaveOutMustBeSetsOfTheTestAndLeaveOne) {
  TestInput in = workedExample();
  in.sets = {{"a", in.sets[0].values}, {"b", in.sets[0].values}};
  const struct {
    std::vector<std::size_t> drop;
    const char* problem;  // empty when accepted
  } cases[] = {
      {{1}, ""},
      {{2}, ""},
      {{3}, "the test has %lu set, not %lu"},
      {{0}, "the test has %lu set, not %lu"},
      {{1, 2}, "leaves no set"},
      {{2, 2}, ""},
  };
  for (const auto& c : cases) {
    Options options;
    options.dropSets = c.drop;
    try {
      const Report report = reduceReport(in, options);
      EXPECT_STREQ(c.problem, "") << c.drop.front();
      EXPECT_EQ(report.sets.size(), 1u);
    } catch (const InputError& error) {
      EXPECT_EQ(error.field(), "--drop-set");
      EXPECT_EQ(error.counts() ? error.counts()->singular : error.problem(), c.problem);
    }
  }
}

// The convention changes h: the mid-point makes an exact short-focus paraboloid (read at
// its RMS radii) look slightly under-corrected; the RMS radius reads it as exact.
TEST(ZoneRadiusConvention, MidPointAndRmsRadii) {
  TestInput in = workedExample();
  in.radiusOfCurvature = 800;  // f/2
  in.wavelengthNm = 550;
  double previous = 0;
  in.sets[0].values.clear();
  for (double r : in.edges) {
    const double h2 = (previous * previous + r * r) / 2;
    in.sets[0].values.push_back(h2 / (2 * in.radiusOfCurvature));
    previous = r;
  }
  const Report rms = reduceReport(in, {ZoneRadius::Rms, Average::Mean});
  const Report mid = reduceReport(in, {ZoneRadius::MidPoint, Average::Mean});
  EXPECT_NEAR(rms.bestParabolaSurfaceWaves, 0, 1e-9);
  EXPECT_GT(mid.bestParabolaSurfaceWaves, 1e-3);
  EXPECT_NEAR(rms.zones[0].h, std::sqrt(800.0), 1e-12);
  EXPECT_EQ(mid.zones[0].h, 20);
  ASSERT_TRUE(mid.bestConic.has_value());
  EXPECT_GT(*mid.bestConic, -1);  // under-corrected: toward the sphere
}

}  // namespace
}  // namespace cuchilla::report

namespace cuchilla::report {
namespace {

// Random tests of every kind: either source, a hole or none, one to four sets, readings
// about a conic of the target with errors of any shape.
TestInput anyTest(std::mt19937& random) {
  std::uniform_real_distribution<double> unit(0, 1);
  TestInput in;
  in.diameter = 100 + 400 * unit(random);
  in.radiusOfCurvature = in.diameter * (4 + 16 * unit(random));
  in.conic = -1.5 + 1.5 * unit(random);
  in.source = unit(random) < 0.5 ? Source::Moving : Source::Fixed;
  in.wavelengthNm = 500 + 100 * unit(random);
  in.innerEdge = unit(random) < 0.5 ? 0 : in.diameter * 0.15 * unit(random);
  const int n = 2 + static_cast<int>(unit(random) * 12);
  for (int i = 1; i <= n; ++i) {
    in.edges.push_back(in.innerEdge +
                       (in.diameter / 2 - in.innerEdge) * std::pow(i / double(n), 0.6));
  }
  const double k = in.source == Source::Fixed ? 2 : 1;
  const int sets = 1 + static_cast<int>(unit(random) * 4);
  for (int s = 0; s < sets; ++s) {
    ReadingSet set{"set " + std::to_string(s + 1), {}};
    double previous = in.innerEdge;
    for (double r : in.edges) {
      const double h = (previous + r) / 2;
      set.values.push_back(-k * in.conic * h * h / (2 * in.radiusOfCurvature) +
                           0.3 * (unit(random) - 0.5));
      previous = r;
    }
    in.sets.push_back(set);
  }
  return in;
}

TEST(Invariants, TheBestParabolaIsNeverAboveTheChordInEitherConvention) {
  std::mt19937 random(21);
  for (int trial = 0; trial < 300; ++trial) {
    const TestInput in = anyTest(random);
    for (ZoneRadius zoneRadius : {ZoneRadius::MidPoint, ZoneRadius::Rms}) {
      for (Average average : {Average::Mean, Average::Median}) {
        const Report r = reduceReport(in, {zoneRadius, average});
        EXPECT_LE(r.bestParabolaSurfaceWaves, r.chordSurfaceWaves * (1 + 1e-12))
            << "trial " << trial;
        // The chord row is the chord of this very profile: its heights at r0 and rN equal.
        TestInput shifted = in;
        for (ReadingSet& set : shifted.sets) {
          for (double& v : set.values) v += 1.5;
        }
        EXPECT_NEAR(reduceReport(shifted, {zoneRadius, average}).chordSurfaceWaves,
                    r.chordSurfaceWaves, 1e-9 * (1 + r.chordSurfaceWaves));
        // And no other focus gives less than the best parabola: moving every reading by -d
        // moves the focus by d, and P-V is convex in it (a local minimum is the least).
        for (double d : {-0.05, -1e-4, 1e-4, 0.05}) {
          TestInput moved = in;
          for (ReadingSet& set : moved.sets) {
            for (double& v : set.values) v -= d;
          }
          const Report other = reduceReport(moved, {zoneRadius, average});
          EXPECT_NEAR(other.bestParabolaSurfaceWaves, r.bestParabolaSurfaceWaves,
                      1e-9 * (1 + r.bestParabolaSurfaceWaves))
              << "trial " << trial << " d " << d;
        }
      }
    }
  }
}

TestInput paraboloid(Source source) {
  TestInput in;
  in.origin = "band";
  in.diameter = 200;
  in.radiusOfCurvature = 2000;
  in.source = source;
  in.wavelengthNm = 560;
  in.edges = {40, 70, 100};
  const double k = source == Source::Fixed ? 2 : 1;
  ReadingSet set{"exact", {}};
  double previous = 0;
  for (double r : in.edges) {
    const double h = (previous + r) / 2;
    set.values.push_back(k * h * h / (2 * in.radiusOfCurvature) + 0.4);
    previous = r;
  }
  in.sets = {set};
  return in;
}

// The Millies-Lacroix band: +-R rho / h for a moving source and twice that for a fixed one,
// rho = 1.22 lambda F / D; a zone is inside when its reading about the band's focus lies
// within it, that focus the one that keeps the worst zone's ratio least.
TEST(ToleranceBand, WidthInsideOutsideAndTheBestFocus) {
  const double rho = 1.22 * 560e-6 * 1000 / 200;  // 0.003416 mm
  for (Source source : {Source::Moving, Source::Fixed}) {
    const double k = source == Source::Fixed ? 2 : 1;
    const Report exact = reduceReport(paraboloid(source));
    ASSERT_EQ(exact.zones.size(), 3u);
    EXPECT_NEAR(exact.zones[0].tolerance, k * 2000 * rho / 20, 1e-12);
    EXPECT_NEAR(exact.zones[2].tolerance, k * 2000 * rho / 85, 1e-12);
    EXPECT_TRUE(exact.allInside);
    for (const ZoneRow& z : exact.zones) EXPECT_NEAR(z.bandReading, 0, 1e-12);

    // Zone 2 read off by 0.9 and then 1.1 of the sum of its and zone 3's half-widths: a
    // focus between them fits both (and zone 1, whose band is wider) only in the first.
    for (const double part : {0.9, 1.1}) {
      TestInput in = paraboloid(source);
      const double offset = part * (exact.zones[1].tolerance + exact.zones[2].tolerance);
      in.sets[0].values[1] += offset;
      const Report r = reduceReport(in);
      EXPECT_EQ(r.allInside, part < 1) << part;
      EXPECT_EQ(r.zones[1].inside && r.zones[2].inside, part < 1) << part;
      // No other focus keeps every zone better inside.
      auto worst = [&](double c) {
        double w = 0;
        for (const ZoneRow& z : r.zones) w = std::max(w, std::fabs(z.error + c) / z.tolerance);
        return w;
      };
      const double best = worst(r.bandShift);
      for (double d = -0.5; d <= 0.5; d += 0.001) {
        EXPECT_GE(worst(r.bandShift + d), best - 1e-12) << d;
      }
    }
  }
}

// A slope criterion, weaker than the RMS and the Strehl ratio: seven zones each read 0.97
// of their half-width off, the inner four one way and the outer three the other, keep
// every zone inside the band, yet the Strehl ratio is under 0.8.
TEST(ToleranceBand, EveryZoneInsideDoesNotMakeADiffractionLimitedMirror) {
  TestInput in = paraboloid(Source::Moving);
  in.edges = {20, 40, 55, 68, 80, 90, 100};
  const double rho = 1.22 * 560e-6 * 1000 / 200;
  in.sets[0].values.clear();
  double previous = 0;
  for (std::size_t i = 0; i < in.edges.size(); ++i) {
    const double h = (previous + in.edges[i]) / 2;
    in.sets[0].values.push_back(h * h / 4000 + (i < 4 ? -0.97 : 0.97) * 2000 * rho / h);
    previous = in.edges[i];
  }
  const Report r = reduceReport(in);
  EXPECT_TRUE(r.allInside);
  EXPECT_LT(r.strehl, 0.8);
  EXPECT_NEAR(2 * r.bestParabolaSurfaceWaves, 0.30, 0.01);
}

// The intervals are reproducible (the simulation's seed is fixed), widen with the
// confidence and with the scatter, and say how many sets the P-V needs and which zones
// scatter most.
TEST(Intervals, ReproducibleAndTellingMoreSetsAndTheScatteredZones) {
  TestInput one = paraboloid(Source::Moving);
  one.sets[0].values[1] += 0.3;
  one.readingUncertainty = {0.01, 0.01, 0.04};
  const Report a = reduceReport(one), b = reduceReport(one);
  ASSERT_TRUE(a.uncertainty && b.uncertainty);
  EXPECT_EQ(a.uncertainty->source, UncertaintySource::Stated);
  EXPECT_EQ(a.uncertainty->bestParabolaSurfaceWaves.lo, b.uncertainty->bestParabolaSurfaceWaves.lo);
  EXPECT_EQ(a.uncertainty->bestParabolaSurfaceWaves.hi, b.uncertainty->bestParabolaSurfaceWaves.hi);
  EXPECT_EQ(a.uncertainty->scatteredZones, (std::vector<std::size_t>{2}));
  Options wider;
  wider.confidence = 0.99;
  const Report c = reduceReport(one, wider);
  EXPECT_LT(c.uncertainty->bestParabolaSurfaceWaves.lo, a.uncertainty->bestParabolaSurfaceWaves.lo);
  EXPECT_GT(c.uncertainty->bestParabolaSurfaceWaves.hi, a.uncertainty->bestParabolaSurfaceWaves.hi);
  one.readingUncertainty.clear();
  EXPECT_FALSE(reduceReport(one).uncertainty.has_value());

  // Four sets scattered about one profile, the last zone most; then twice the scatter.
  auto scattered = [](double scale) {
    TestInput in = paraboloid(Source::Moving);
    in.sets[0].values[1] += 0.3;
    const ReadingSet base = in.sets[0];
    in.sets.clear();
    const double offsets[4][3] = {
        {0.01, -0.02, 0.05}, {-0.01, 0.01, -0.04}, {0.0, 0.02, 0.06}, {0.01, -0.01, -0.05}};
    for (const auto& row : offsets) {
      ReadingSet set = base;
      for (int i = 0; i < 3; ++i) set.values[i] += scale * row[i];
      in.sets.push_back(set);
    }
    return reduceReport(in);
  };
  const Report small = scattered(1), large = scattered(2);
  ASSERT_TRUE(small.uncertainty && large.uncertainty);
  EXPECT_EQ(small.uncertainty->source, UncertaintySource::Sets);
  EXPECT_EQ(small.uncertainty->scatteredZones.front(), 2u);
  auto width = [](const Interval& i) { return i.hi - i.lo; };
  EXPECT_GT(width(large.uncertainty->bestParabolaSurfaceWaves),
            width(small.uncertainty->bestParabolaSurfaceWaves));
  // Twice the scatter needs about four times the sets for the same relative width.
  const double ratio = static_cast<double>(large.uncertainty->setsForTenPercent) /
                       static_cast<double>(small.uncertainty->setsForTenPercent);
  EXPECT_GT(ratio, 3) << small.uncertainty->setsForTenPercent;
  EXPECT_LT(ratio, 5) << large.uncertainty->setsForTenPercent;
  EXPECT_GT(small.uncertainty->setsForTenPercent, 4u);
}

// A last edge a little past the rim, as published sheets round it: reduced as given, with
// a warning naming it and the rim; exactly at the rim, none.
TEST(RealSheets, AnEdgePastTheRimWithinFivePercentGivesAWarning) {
  for (const double last : {100.0, 101.0, 105.0}) {
    TestInput in = workedExample();
    in.edges.back() = last;
    const Report r = reduceReport(in);
    if (last == 100) {
      EXPECT_TRUE(r.warnings.empty());
      continue;
    }
    ASSERT_EQ(r.warnings.size(), 1u) << last;
    EXPECT_EQ(r.warnings[0].field, "edges[3]");
    EXPECT_EQ(r.warnings[0].edge, last);
    EXPECT_EQ(r.warnings[0].rim, 100);
    EXPECT_EQ(r.radii.back(), last);  // the zone reaches the edge as given
  }
  TestInput far = workedExample();
  far.edges.back() = 105.01;
  EXPECT_THROW(reduceReport(far), InputError);
}

}  // namespace
}  // namespace cuchilla::report

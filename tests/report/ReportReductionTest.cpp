// SPDX-License-Identifier: GPL-3.0-or-later
// cuchilla-report's reduction: the published case, the classic figure of the worked
// example, synthesised exact conics, and the invariants every test must keep.
#include <gtest/gtest.h>

#include <cmath>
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
  double previous = in.innerEdge;
  for (double r : in.edges) {
    const double h = c.zoneRadius == ZoneRadius::Rms ? std::sqrt((previous * previous + r * r) / 2)
                                                     : (previous + r) / 2;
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
                  ZoneRadius::MidPoint}),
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
TEST(Invariants, AFlatProfileHasNoRmsAboveHalfItsPeakToValley) {
  for (const std::size_t zones : {2u, 3u, 4u, 7u, 12u}) {
    for (const double reading : {0.1, 0.3, 1.7, 5.0}) {
      TestInput in = workedExample();
      in.conic = 0;
      in.edges.clear();
      for (std::size_t i = 1; i <= zones; ++i) in.edges.push_back(100.0 * i / zones);
      in.sets = {{"flat", std::vector<double>(zones, reading)}, {"again", {}}};
      in.sets[1].values = in.sets[0].values;
      const Report report = reduceReport(in);
      SCOPED_TRACE(std::to_string(zones) + " zones at " + std::to_string(reading));
      EXPECT_LE(report.rmsSurfaceWaves, report.bestParabolaSurfaceWaves / 2);
      for (const SetFigures& set : report.sets) {
        EXPECT_LE(set.surfaceRmsWaves, set.bestParabolaSurfaceWaves / 2);
      }
      EXPECT_LT(report.bestParabolaSurfaceWaves, 1e-12);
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

// SPDX-License-Identifier: GPL-3.0-or-later
// The Foucault reduction: the worked paraboloid, the rounding of lambdaFraction, the
// invariants over generated tests, the edge cases of the zone table and the extreme
// entries that end in a fatal report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <vector>

#include "common/Fault.h"
#include "reduction/Reduction.h"

namespace cuchilla {
namespace {

// A test of zones 1..radii.size() with the given outer radii and readings.
FoucaultTest makeTest(float focalLength, float conicConstant, float y,
                      const std::vector<float>& radii, const std::vector<float>& readings) {
  FoucaultTest test;
  test.setup.focalLength = focalLength;
  test.setup.conicConstant = conicConstant;
  test.setup.zoneCount = static_cast<float>(radii.size());
  test.wavesPerMm = kWavesPerMm;
  test.yMagnification = y;
  for (int i = 1; i <= static_cast<int>(radii.size()); ++i) {
    test.zones(i, OuterRadius) = radii[i - 1];
    test.zones(i, ObservedReading) = readings[i - 1];
  }
  return test;
}

// F = 1000 mm (R = 2000), b = -1, Y = 1, outer radii 40, 70, 100 mm.
FoucaultTest workedExample() {
  return makeTest(1000, -1, 1, {40, 70, 100}, {0, 1.2f, 2.6f});
}

Fault faultOf(FoucaultTest test) {
  try {
    reduce(test);
  } catch (const FatalError& error) {
    return error.fault();
  }
  ADD_FAILURE() << "reduce() ended without a fatal error";
  return Fault::IllegalFunctionCall;
}

// Relative 1e-5 against the exact value; zeros get the same tolerance on the scale of
// their column in this example.
void expectClose(float actual, double expected, double scale, const char* what, int zone) {
  EXPECT_NEAR(actual, expected, 1e-5 * std::max(std::fabs(expected), scale))
      << what << " of zone " << zone;
}

TEST(WorkedExample, EveryColumnOfEveryZone) {
  // Exact-arithmetic values (wavesPerMm 1785.714): MeanRadius, ZoneWidth,
  // TheoreticalReading, TheoreticalRelative, ObservedError, SlopeFactor, CorrectedError,
  // Slope, HeightStep, Height, PlotHeight.
  struct Row {
    double mean, width, theoretical, relative, error, slopeFactor, corrected, slope, step, height,
        plot;
  };
  const Row rows[] = {
      {20, 40, 0.1, 0, 0, 0.00892857, 0.63525, 0.005671874, 0.2268750, 0.2268750, 80.226875},
      {55, 30, 0.75625, 0.65625, -0.54375, 0.02455357, 0.0915, 0.002246651, 0.06739954, 0.2942745,
       80.2942745},
      {85, 30, 1.80625, 1.70625, -0.89375, 0.03794642, -0.2585, -0.009809150, -0.2942745, 0, 80},
  };
  FoucaultTest test = workedExample();
  reduce(test);
  const ZoneTable& z = test.zones;
  for (int i = 1; i <= 3; ++i) {
    const Row& e = rows[i - 1];
    expectClose(z(i, MeanRadius), e.mean, 1, "MeanRadius", i);
    expectClose(z(i, ZoneWidth), e.width, 1, "ZoneWidth", i);
    expectClose(z(i, TheoreticalReading), e.theoretical, 1, "TheoreticalReading", i);
    expectClose(z(i, TheoreticalRelative), e.relative, 1, "TheoreticalRelative", i);
    expectClose(z(i, ObservedError), e.error, 1, "ObservedError", i);
    expectClose(z(i, SlopeFactor), e.slopeFactor, 0.01, "SlopeFactor", i);
    expectClose(z(i, CorrectedError), e.corrected, 0.1, "CorrectedError", i);
    expectClose(z(i, Slope), e.slope, 0.001, "Slope", i);
    expectClose(z(i, HeightStep), e.step, 0.1, "HeightStep", i);
    expectClose(z(i, Height), e.height, 0.1, "Height", i);
    expectClose(z(i, PlotHeight), e.plot, 80, "PlotHeight", i);
    EXPECT_EQ(z(i, CorrectionColumn), 0.0f) << "column 8 is never stored";
  }
  EXPECT_EQ(z(1, TheoreticalRelative), 0.0f);
  EXPECT_EQ(z(1, ObservedError), 0.0f);
}

TEST(WorkedExample, Scalars) {
  FoucaultTest test = workedExample();
  reduce(test);
  EXPECT_EQ(test.setup.radiusOfCurvature, 2000.0f);
  EXPECT_NEAR(test.graphXScale, 2.56, 2.56e-7);
  EXPECT_NEAR(test.weightedErrorSum, -1.417969, 1.5e-5);
  EXPECT_NEAR(test.weightSum, 2.232142, 2.3e-5);
  EXPECT_NEAR(test.correction, 0.63525, 6.4e-6);
  EXPECT_NEAR(test.maxPlotHeight, 80.2942745, 8e-5);
  EXPECT_EQ(test.minPlotHeight, 80.0f);
  EXPECT_EQ(test.runningHeight, test.zones(3, Height));
  EXPECT_NEAR(test.runningHeight, 0, 1e-6);
  EXPECT_EQ(test.roundingFactor, 100.0f);
  EXPECT_EQ(test.lambdaFraction, 3.4f);  // 1 / 0.294275 = 3.398188
}

// Each assignment is rounded to single once, from the stored singles of the earlier ones:
// these are the singles nearest to the exact results of that rule. Rounding after every
// operation instead gives another weightedErrorSum, correction and residue Height(3).
TEST(WorkedExample, EachAssignmentRoundedOnce) {
  FoucaultTest test = workedExample();
  reduce(test);
  EXPECT_EQ(test.weightedErrorSum, -1.41796851f);
  EXPECT_EQ(test.weightSum, 2.23214245f);
  EXPECT_EQ(test.correction, 0.635250032f);
  EXPECT_EQ(test.zones(2, CorrectedError), 0.0914999843f);
  EXPECT_EQ(test.zones(3, HeightStep), -0.29427439f);
  EXPECT_EQ(test.zones(3, Height), 0x1p-23f);
  EXPECT_EQ(test.maxPlotHeight, 80.2942734f);
}

// Every run starts its sums and extremes afresh: values left by an earlier run, or by
// the graph (which overwrites PlotHeight), change nothing.
TEST(WorkedExample, NothingCarriesOverFromAnEarlierRun) {
  FoucaultTest fresh = workedExample();
  reduce(fresh);
  FoucaultTest stale = workedExample();
  stale.weightedErrorSum = 1e6f;
  stale.weightSum = -7;
  stale.runningHeight = 55;
  stale.maxPlotHeight = 500;
  stale.minPlotHeight = -500;
  stale.correction = 3;
  stale.lambdaFraction = 99;
  stale.roundingFactor = 7;
  stale.setup.radiusOfCurvature = 1;
  for (int i = 1; i <= 3; ++i)
    for (int c : {2, 3, 4, 5, 7, 9, 10, 11, 12, 13, 14}) stale.zones(i, c) = 12345;
  reduce(stale);
  reduce(fresh);  // a second run on the same data gives the same result
  for (int i = 1; i <= 3; ++i) {
    for (int c = 1; c <= ZoneTable::kColumns; ++c) {
      if (c != CorrectionColumn) {
        EXPECT_EQ(stale.zones(i, c), fresh.zones(i, c)) << "zone " << i << " column " << c;
      }
    }
  }
  EXPECT_EQ(stale.weightedErrorSum, fresh.weightedErrorSum);
  EXPECT_EQ(stale.weightSum, fresh.weightSum);
  EXPECT_EQ(stale.runningHeight, fresh.runningHeight);
  EXPECT_EQ(stale.maxPlotHeight, fresh.maxPlotHeight);
  EXPECT_EQ(stale.minPlotHeight, fresh.minPlotHeight);
  EXPECT_EQ(stale.correction, fresh.correction);
  EXPECT_EQ(stale.lambdaFraction, 3.4f);
  EXPECT_EQ(stale.roundingFactor, 100.0f);
  EXPECT_EQ(stale.setup.radiusOfCurvature, 2000.0f);
}

// Only zones 1..N are written, and column 8 never; columns 1 and 6 are only read.
TEST(ZoneRows, RowsAboveNAndColumnEightUntouched) {
  FoucaultTest test = workedExample();
  constexpr float kSentinel = -4321.5f;
  for (int i = 1; i <= ZoneTable::kZones; ++i) {
    test.zones(i, CorrectionColumn) = kSentinel;
    if (i > 3)
      for (int c = 1; c <= ZoneTable::kColumns; ++c) test.zones(i, c) = kSentinel;
  }
  reduce(test);
  for (int i = 1; i <= ZoneTable::kZones; ++i) {
    EXPECT_EQ(test.zones(i, CorrectionColumn), kSentinel) << "zone " << i;
    if (i <= 3) continue;
    for (int c = 1; c <= ZoneTable::kColumns; ++c) {
      EXPECT_EQ(test.zones(i, c), kSentinel) << "zone " << i << " column " << c;
    }
  }
  EXPECT_EQ(test.zones(2, OuterRadius), 70.0f);
  EXPECT_EQ(test.zones(2, ObservedReading), 1.2f);
  EXPECT_EQ(test.lambdaFraction, 3.4f);
}

// Two equal outer radii: a ring of width 0 whose mean radius is that radius, whose
// HeightStep is 0 and which changes neither sum, so every other result is that of the
// table without it, bit for bit.
TEST(ZoneRows, ZoneOfWidthZeroAddsNothing) {
  FoucaultTest without = workedExample();
  FoucaultTest with = makeTest(1000, -1, 1, {40, 70, 70, 100}, {0, 1.2f, 5.0f, 2.6f});
  reduce(without);
  reduce(with);
  EXPECT_EQ(with.zones(3, ZoneWidth), 0.0f);
  EXPECT_EQ(with.zones(3, MeanRadius), 70.0f);
  EXPECT_EQ(with.zones(3, HeightStep), 0.0f);
  EXPECT_EQ(with.zones(3, Height), with.zones(2, Height));
  EXPECT_EQ(with.weightedErrorSum, without.weightedErrorSum);
  EXPECT_EQ(with.weightSum, without.weightSum);
  EXPECT_EQ(with.correction, without.correction);
  for (int c : {ZoneWidth, MeanRadius, CorrectedError, Slope, HeightStep, Height, PlotHeight}) {
    EXPECT_EQ(with.zones(2, c), without.zones(2, c)) << "column " << c;
    EXPECT_EQ(with.zones(4, c), without.zones(3, c)) << "column " << c;
  }
  EXPECT_EQ(with.lambdaFraction, without.lambdaFraction);
}

// Outer radii 40, 100, 70: zone 3 lies inside zone 2, its width is -30 and it enters the
// sums and the heights with that sign; the profile still closes at the edge.
TEST(ZoneRows, RadiiThatDoNotGrowGiveNegativeWidths) {
  FoucaultTest test = makeTest(1000, -1, 1, {40, 100, 70}, {0, 1.8f, 0.9f});
  reduce(test);
  const ZoneTable& z = test.zones;
  EXPECT_EQ(z(3, ZoneWidth), -30.0f);
  EXPECT_EQ(z(3, MeanRadius), 85.0f);
  EXPECT_FLOAT_EQ(z(3, HeightStep), z(3, Slope) * -30.0f);
  EXPECT_FLOAT_EQ(z(3, Height), z(2, Height) + z(3, HeightStep));
  double widths = 0, moments = 0, weights = 0;
  for (int i = 1; i <= 3; ++i) {
    widths += z(i, ZoneWidth);
    moments += double{z(i, MeanRadius)} * z(i, ZoneWidth);
    weights += double{z(i, SlopeFactor)} * z(i, ZoneWidth);
  }
  EXPECT_EQ(widths, 70.0);              // 40 + 60 - 30: the last outer radius
  EXPECT_EQ(moments, 70.0 * 70.0 / 2);  // 800 + 4200 - 2550
  EXPECT_NEAR(test.weightSum, weights, 1e-6 * weights);
  // In exact arithmetic weightSum = wavesPerMm * Y * OuterRadius(N)^2 / (2 R^2).
  EXPECT_NEAR(test.weightSum, kWavesPerMm * 70.0 * 70.0 / (2 * 2000.0 * 2000.0), 1e-5);
  EXPECT_NEAR(test.runningHeight, 0, 1e-6);
  EXPECT_FLOAT_EQ(test.graphXScale, 256.0f / 70.0f);
}

// Readings equal to their TheoreticalRelative values: no error anywhere, a flat profile
// and lambdaFraction 0 (the guarded peak-to-valley).
TEST(FlatProfile, PerfectReadingsGiveLambdaFractionZero) {
  struct Case {
    const char* name;
    float conicConstant;
  };
  for (const Case& c : {Case{"sphere", 0}, Case{"paraboloid", -1}, Case{"hyperboloid", -2.5f}}) {
    SCOPED_TRACE(c.name);
    FoucaultTest test = makeTest(1200, c.conicConstant, 3, {50, 90, 120, 150}, {0, 0, 0, 0});
    reduce(test);
    for (int i = 1; i <= 4; ++i)
      test.zones(i, ObservedReading) = test.zones(i, TheoreticalRelative);
    reduce(test);
    EXPECT_EQ(test.correction, 0.0f);
    for (int i = 1; i <= 4; ++i) {
      EXPECT_EQ(test.zones(i, ObservedError), 0.0f);
      EXPECT_EQ(test.zones(i, Height), 0.0f);
      EXPECT_EQ(test.zones(i, PlotHeight), 80.0f);
    }
    EXPECT_EQ(test.maxPlotHeight, 80.0f);
    EXPECT_EQ(test.minPlotHeight, 80.0f);
    EXPECT_EQ(test.lambdaFraction, 0.0f);
    EXPECT_EQ(test.roundingFactor, 100.0f);
  }
}

// lambdaFraction is Y over the peak-to-valley. The data put Height(1) within rounding of
// 1 and Height(2) of 0, so that PlotHeight lands exactly on 81 and 80: the peak-to-valley
// is exactly 1 and the value before rounding is Y itself.
TEST(LambdaFractionRounding, HalfUpToTheStepOfItsRange) {
  struct Case {
    float beforeRounding;
    float expected;
    float roundingFactor;
  };
  const Case cases[] = {
      {9.994f, 9.99f, 100}, {9.996f, 10.0f, 100}, {3.398188f, 3.4f, 100}, {10.0f, 10.0f, 10},
      {12.34f, 12.3f, 10},  {12.35f, 12.4f, 10},  {15.0f, 15.0f, 10},     {15.2f, 15.0f, 1},
      {15.5f, 16.0f, 1},    {123.7f, 124.0f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "before rounding " << c.beforeRounding);
    // Sphere: every ObservedError is minus the reading, every height linear in it.
    FoucaultTest probe = makeTest(1000, 0, c.beforeRounding, {40, 100}, {0, 1});
    reduce(probe);
    FoucaultTest test =
        makeTest(1000, 0, c.beforeRounding, {40, 100}, {0, 1.0f / probe.zones(1, Height)});
    reduce(test);
    ASSERT_EQ(test.zones(1, PlotHeight), 81.0f);
    ASSERT_EQ(test.zones(2, PlotHeight), 80.0f);
    EXPECT_EQ(test.roundingFactor, c.roundingFactor);
    EXPECT_FLOAT_EQ(test.lambdaFraction, c.expected);
  }
}

// Generated tests: N 2..10, growing radii, focal ratios 2..10, any conic constant and
// Y, readings up to the size of the parabola's own readings (heights of a few hundredths
// to some tens of wavelengths, so every rounding range of lambdaFraction occurs).
class GeneratedTests : public testing::Test {
 protected:
  FoucaultTest next() {
    std::uniform_int_distribution<int> zones(2, 10);
    std::uniform_real_distribution<float> ring(2, 60), focalRatio(2, 10), conic(-3, 1), y(0.2f, 20),
        exponent(-3, 0), unit(-1, 1);
    const int n = zones(random_);
    std::vector<float> radii;
    float radius = 0;
    for (int i = 0; i < n; ++i) radii.push_back(radius += ring(random_));
    const float focalLength = focalRatio(random_) * 2 * radius;
    const float readingScale =
        std::pow(10.0f, exponent(random_)) * radius * radius / (2 * focalLength);
    std::vector<float> readings;
    for (int i = 0; i < n; ++i) readings.push_back(unit(random_) * readingScale);
    return makeTest(focalLength, conic(random_), y(random_), radii, readings);
  }
  static constexpr int kTests = 300;
  std::mt19937 random_{20240611u};
};

// The distance from |x| to the next single above it.
double ulp(float x) {
  return std::nextafter(std::fabs(x), FLT_MAX) - std::fabs(x);
}

// The size of the numbers that meet in the heights: rounding residues are a few units of
// FLT_EPSILON times this.
double heightScale(const FoucaultTest& t) {
  double scale = 0;
  for (int i = 1; i <= t.zoneCount(); ++i) {
    const double weight = std::fabs(double{t.zones(i, SlopeFactor)} * t.zones(i, ZoneWidth));
    scale += (std::fabs(t.zones(i, ObservedError)) + std::fabs(t.correction)) * weight +
             std::fabs(t.zones(i, Height));
  }
  return scale;
}

TEST_F(GeneratedTests, ProfileClosesAndWidthsAddUp) {
  for (int k = 0; k < kTests; ++k) {
    FoucaultTest test = next();
    reduce(test);
    const int n = test.zoneCount();
    const ZoneTable& z = test.zones;
    SCOPED_TRACE(testing::Message() << "test " << k << ", N " << n);
    EXPECT_EQ(test.runningHeight, z(n, Height));
    EXPECT_LE(std::fabs(z(n, Height)), 16 * n * FLT_EPSILON * heightScale(test));
    // What the graph asks before it shows the error line.
    EXPECT_LT(std::fabs(test.runningHeight / test.yMagnification), 0.015);
    double widths = 0, moments = 0;
    for (int i = 1; i <= n; ++i) {
      widths += z(i, ZoneWidth);
      moments += double{z(i, MeanRadius)} * z(i, ZoneWidth);
    }
    const double outer = z(n, OuterRadius);
    EXPECT_NEAR(widths, outer, n * FLT_EPSILON * outer);
    EXPECT_NEAR(moments, outer * outer / 2, 2 * n * FLT_EPSILON * outer * outer);
    EXPECT_GT(test.lambdaFraction, 0);
  }
}

TEST_F(GeneratedTests, ConstantAddedToReadingsIsAbsorbedByTheCorrection) {
  std::uniform_real_distribution<float> shift(-2, 2);
  for (int k = 0; k < kTests; ++k) {
    FoucaultTest test = next();
    const float d = shift(random_);
    FoucaultTest shifted = test;
    const int n = test.zoneCount();
    for (int i = 1; i <= n; ++i) shifted.zones(i, ObservedReading) += d;
    reduce(test);
    reduce(shifted);
    SCOPED_TRACE(testing::Message() << "test " << k << ", d " << d);
    const ZoneTable& a = test.zones;
    const ZoneTable& b = shifted.zones;
    double magnitude = std::fabs(d) + std::fabs(test.correction);
    for (int i = 1; i <= n; ++i)
      magnitude = std::max(magnitude, std::fabs(double{a(i, ObservedError)}) + std::fabs(d));
    const double mmTolerance = 8 * FLT_EPSILON * magnitude;
    const double heightTolerance =
        16 * n * FLT_EPSILON * std::max(heightScale(test), heightScale(shifted));
    EXPECT_NEAR(shifted.correction, test.correction + d, mmTolerance);
    for (int i = 1; i <= n; ++i) {
      EXPECT_NEAR(b(i, ObservedError), a(i, ObservedError) - d, mmTolerance) << "zone " << i;
      EXPECT_NEAR(b(i, CorrectedError), a(i, CorrectedError), 2 * mmTolerance) << "zone " << i;
      EXPECT_EQ(b(i, SlopeFactor), a(i, SlopeFactor));
      const double sf = std::fabs(a(i, SlopeFactor));
      EXPECT_NEAR(b(i, Slope), a(i, Slope), 3 * mmTolerance * sf) << "zone " << i;
      EXPECT_NEAR(b(i, HeightStep), a(i, HeightStep), 4 * mmTolerance * sf * a(i, ZoneWidth))
          << "zone " << i;
      EXPECT_NEAR(b(i, Height), a(i, Height), heightTolerance) << "zone " << i;
      EXPECT_NEAR(b(i, PlotHeight), a(i, PlotHeight), heightTolerance + 2 * ulp(a(i, PlotHeight)))
          << "zone " << i;
    }
    // The peak-to-valley moves by the heights' residues at most; after rounding,
    // lambdaFraction may differ by one step of either grid.
    const double peakToValley = test.maxPlotHeight - test.minPlotHeight;
    const double relative =
        2 * (heightTolerance + ulp(test.maxPlotHeight) + ulp(test.minPlotHeight)) / peakToValley;
    EXPECT_NEAR(shifted.lambdaFraction, test.lambdaFraction,
                std::fabs(test.lambdaFraction) * relative +
                    1 / std::min(test.roundingFactor, shifted.roundingFactor) + 1e-5);
  }
}

TEST_F(GeneratedTests, NegativeYFlipsEveryHeightAndLambdaFraction) {
  for (int k = 0; k < kTests; ++k) {
    FoucaultTest test = next();
    FoucaultTest flipped = test;
    flipped.yMagnification = -test.yMagnification;
    reduce(test);
    reduce(flipped);
    SCOPED_TRACE(testing::Message() << "test " << k);
    const ZoneTable& a = test.zones;
    const ZoneTable& b = flipped.zones;
    // The rounding of a product is symmetric, so the signs flip exactly.
    EXPECT_EQ(flipped.correction, test.correction);
    for (int i = 1; i <= test.zoneCount(); ++i) {
      EXPECT_EQ(b(i, CorrectedError), a(i, CorrectedError)) << "zone " << i;
      EXPECT_EQ(b(i, SlopeFactor), -a(i, SlopeFactor)) << "zone " << i;
      EXPECT_EQ(b(i, Slope), -a(i, Slope)) << "zone " << i;
      EXPECT_EQ(b(i, HeightStep), -a(i, HeightStep)) << "zone " << i;
      EXPECT_EQ(b(i, Height), -a(i, Height)) << "zone " << i;
    }
    // The peak-to-valley is the same up to the rounding of Height + 80; below zero the
    // rounding step is always 0.01.
    EXPECT_LT(flipped.lambdaFraction, 0);
    EXPECT_EQ(flipped.roundingFactor, 100.0f);
    const double peakToValley = test.maxPlotHeight - test.minPlotHeight;
    const double plotUlps = 2 * (ulp(test.maxPlotHeight) + ulp(test.minPlotHeight));
    EXPECT_NEAR(-flipped.lambdaFraction, test.lambdaFraction,
                0.5 / test.roundingFactor + 0.01 + test.lambdaFraction * plotUlps / peakToValley);
  }
}

TEST(NegativeY, WorkedExampleGivesMinusThreePointFour) {
  FoucaultTest test = workedExample();
  test.yMagnification = -1;
  reduce(test);
  EXPECT_EQ(test.maxPlotHeight, 80.0f);
  EXPECT_NEAR(test.minPlotHeight, 80 - 0.2942745, 8e-5);
  EXPECT_EQ(test.roundingFactor, 100.0f);
  EXPECT_EQ(test.lambdaFraction, -3.4f);
}

// Entries so extreme that a stored value leaves the single range, or that a divisor
// vanishes, end in the fatal report; a few just as extreme ones complete.
TEST(ExtremeEntries, OutcomeOfEach) {
  struct Case {
    const char* name;
    std::function<void(FoucaultTest&)> change;
    std::optional<Fault> fault;  // none: the reduction completes
    float lambdaFraction;        // when it completes
  };
  auto radii = [](std::vector<float> r) {
    return [r](FoucaultTest& t) {
      for (int i = 1; i <= 3; ++i) t.zones(i, OuterRadius) = r[i - 1];
    };
  };
  const Case cases[] = {
      {"readings of 3e38 (weightedErrorSum)",
       [](FoucaultTest& t) {
         for (int i = 1; i <= 3; ++i) t.zones(i, ObservedReading) = 3e38f;
       },
       Fault::Overflow, 0},
      {"Y the largest single (weightSum)", [](FoucaultTest& t) { t.yMagnification = FLT_MAX; },
       Fault::Overflow, 0},
      {"focal length 2e38 (radiusOfCurvature)",
       [](FoucaultTest& t) { t.setup.focalLength = 2e38f; }, Fault::Overflow, 0},
      {"outer radius 1e30 (TheoreticalReading)", radii({40, 70, 1e30f}), Fault::Overflow, 0},
      {"outer radii 40, -3e38, 3e38 (ZoneWidth)", radii({40, -3e38f, 3e38f}), Fault::Overflow, 0},
      {"Y 1e-38, outer radii of micrometres (weightSum underflows to 0)",
       [](FoucaultTest& t) {
         t.yMagnification = 1e-38f;
         for (int i = 1; i <= 3; ++i) t.zones(i, OuterRadius) = 0.001f * i;
       },
       Fault::DivisionByZero, 0},
      {"Y 0 (weightSum 0)", [](FoucaultTest& t) { t.yMagnification = 0; }, Fault::DivisionByZero,
       0},
      {"last outer radius 0 (graphXScale)", radii({40, 70, 0}), Fault::DivisionByZero, 0},
      {"focal length 0 (TheoreticalReading)", [](FoucaultTest& t) { t.setup.focalLength = 0; },
       Fault::DivisionByZero, 0},
      {"readings of 1e38: the theoretical readings drown, the residues set the peak-to-valley",
       [](FoucaultTest& t) {
         for (int i = 1; i <= 3; ++i) t.zones(i, ObservedReading) = 1e38f;
       },
       std::nullopt, 0},
      {"Y 1e30: heights of 1e29 wavelengths", [](FoucaultTest& t) { t.yMagnification = 1e30f; },
       std::nullopt, 3.4f},
      {"Y 1e-38: heights vanish below the resolution of Height + 80",
       [](FoucaultTest& t) { t.yMagnification = 1e-38f; }, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FoucaultTest test = workedExample();
    c.change(test);
    if (c.fault) {
      EXPECT_EQ(faultOf(test), *c.fault) << faultMessage(*c.fault);
    } else {
      ASSERT_NO_THROW(reduce(test));
      EXPECT_GT(test.weightSum, 0);
      EXPECT_EQ(test.lambdaFraction, c.lambdaFraction);
    }
  }
}

}  // namespace
}  // namespace cuchilla

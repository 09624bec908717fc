// SPDX-License-Identifier: GPL-3.0-or-later
// The intervals of cuchilla-report's figures: calibrated on synthetic tests whose true
// readings are known (each interval holds the true figure as often as its confidence
// says), reproducible, and what they tell about more sets and the scattered zones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "report/model/ReportReduction.h"
#include "report/model/Statistics.h"
#include "report/model/Uncertainty.h"

namespace cuchilla::report {
namespace {

// A 200 mm f/6 mirror with a central hole, under-corrected (about 1/6.6 wavefront P-V
// about the best parabola): the readings a perfect test of it would give.
TestInput trueMirror() {
  TestInput in;
  in.origin = "synthetic";
  in.diameter = 200;
  in.radiusOfCurvature = 2400;
  in.innerEdge = 15;
  in.edges = {38, 58, 74, 87, 100};
  in.sets = {{"true", {0.0033, 0.27, 0.61, 0.9767, 1.3433}}};
  return in;
}

// A 150 mm f/8 mirror, a fixed source, six zones from the centre, a turned-down edge.
TestInput secondMirror() {
  TestInput in;
  in.origin = "synthetic";
  in.diameter = 150;
  in.radiusOfCurvature = 2400;
  in.source = Source::Fixed;
  in.edges = {25, 38, 48, 57, 66, 75};
  std::vector<double> x;
  double previous = 0;
  for (double r : in.edges) {
    const double h = (previous + r) / 2;
    x.push_back(h * h / in.radiusOfCurvature * 0.85 + (r == 75 ? 0.12 : 0));
    previous = r;
  }
  in.sets = {{"true", x}};
  return in;
}

// One set of the under-corrected mirror with a stated uncertainty: its intervals are the
// basic bootstrap's, [2 f - q(hi), 2 f - q(lo)] about the estimate f, from the quantiles of
// the figures of the same simulated sets, each reduced here as a test of its own.
TEST(StatedUncertainty, IntervalsAreTheBasicBootstrapsOfTheSimulatedSets) {
  TestInput in = trueMirror();
  in.readingUncertainty = {0.01, 0.01, 0.02, 0.02, 0.03};
  const Report report = reduceReport(in);
  ASSERT_TRUE(report.uncertainty.has_value());

  NormalDraws draws(kSimulationSeed);
  std::vector<double> bestParabola, chord, height;
  for (int trial = 0; trial < kSimulatedSets; ++trial) {
    TestInput simulated = trueMirror();
    for (std::size_t i = 0; i < simulated.edges.size(); ++i)
      simulated.sets[0].values[i] += in.readingUncertainty[i] * draws.next();
    const Report figures = reduceReport(simulated);
    bestParabola.push_back(figures.bestParabolaSurfaceWaves);
    chord.push_back(figures.chordSurfaceWaves);
    height.push_back(figures.zones[2].height);
  }
  // The q-quantile linear between the order statistics (q (n - 1) from the first).
  auto quantileOf = [](std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    const double at = q * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(at));
    const std::size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (at - static_cast<double>(below)) * (values[above] - values[below]);
  };
  auto basic = [&](double estimate, const std::vector<double>& simulated) {
    return Interval{2 * estimate - quantileOf(simulated, 0.95),
                    2 * estimate - quantileOf(simulated, 0.05)};
  };
  const Uncertainty& u = *report.uncertainty;
  const struct {
    const char* figure;
    Interval got, expected;
  } cases[] = {
      {"P-V about the best parabola", u.bestParabolaSurfaceWaves,
       basic(report.bestParabolaSurfaceWaves, bestParabola)},
      {"P-V about the chord", u.chordSurfaceWaves, basic(report.chordSurfaceWaves, chord)},
      {"height at zone 3's edge", report.zones[2].heightInterval.value_or(Interval{}),
       basic(report.zones[2].height, height)},
  };
  for (const auto& c : cases) {
    // A P-V's interval is cut at 0 waves: the case keeps clear of that.
    if (c.figure[0] == 'P') {
      ASSERT_GT(c.expected.lo, 0) << c.figure;
    }
    EXPECT_NEAR(c.got.lo, c.expected.lo, 1e-12) << c.figure;
    EXPECT_NEAR(c.got.hi, c.expected.hi, 1e-12) << c.figure;
  }
}

// The same mirror as trueMirror, its readings those of a perfect paraboloid: every figure
// about it is 0 waves.
TestInput perfectMirror() {
  TestInput in = trueMirror();
  const Report zeroes = reduceReport(in);
  for (std::size_t i = 0; i < in.edges.size(); ++i) {
    in.sets[0].values[i] = zeroes.zones[i].theoretical - zeroes.zones[0].theoretical;
  }
  return in;
}

// A P-V or the RMS at the readings' noise floor: every simulated figure lies above the
// estimate, its basic interval below it, and its interval is the bound [0, q(hi)] from the
// simulated figures' upper quantile (the Strehl ratio's [its value there, 1]), with no
// number of sets to bring it within 10 %. A clearly imperfect mirror keeps its basic
// intervals. The simulated sets are reduced here, each as a test of its own.
TEST(NoiseFloor, OneSetAtTheFloorIsBoundedByTheSimulatedFiguresUpperQuantile) {
  const struct {
    const char* name;
    TestInput mirror;
    std::vector<double> uncertainty;
    bool atFloor;
  } cases[] = {
      {"perfect, 0.01 mm", perfectMirror(), {0.01, 0.01, 0.01, 0.01, 0.01}, true},
      {"perfect, 0.002-0.02 mm", perfectMirror(), {0.002, 0.005, 0.01, 0.02, 0.02}, true},
      {"under-corrected, 0.01 mm", trueMirror(), {0.01, 0.01, 0.01, 0.01, 0.01}, false},
      {"150 mm turned edge, 0.02 mm", secondMirror(), std::vector<double>(6, 0.02), false},
  };
  for (const auto& c : cases) {
    TestInput in = c.mirror;
    in.readingUncertainty = c.uncertainty;
    const Report report = reduceReport(in);
    ASSERT_TRUE(report.uncertainty.has_value()) << c.name;
    const Uncertainty& u = *report.uncertainty;

    NormalDraws draws(kSimulationSeed);
    std::vector<double> chord, bestParabola, rmsSquared;
    for (int trial = 0; trial < kSimulatedSets; ++trial) {
      TestInput simulated = c.mirror;
      for (std::size_t i = 0; i < simulated.edges.size(); ++i)
        simulated.sets[0].values[i] += c.uncertainty[i] * draws.next();
      const Report figures = reduceReport(simulated);
      chord.push_back(figures.chordSurfaceWaves);
      bestParabola.push_back(figures.bestParabolaSurfaceWaves);
      rmsSquared.push_back(figures.rmsSurfaceWaves * figures.rmsSurfaceWaves);
    }
    const struct {
      const char* figure;
      double estimate;  // the RMS as its square, as it is simulated
      const std::vector<double>& simulated;
      Interval got;
      bool bound;
    } figures[] = {
        {"P-V about the chord", report.chordSurfaceWaves, chord, u.chordSurfaceWaves, u.chordBound},
        {"P-V about the best parabola", report.bestParabolaSurfaceWaves, bestParabola,
         u.bestParabolaSurfaceWaves, u.bestParabolaBound},
        {"RMS squared",
         report.rmsSurfaceWaves * report.rmsSurfaceWaves,
         rmsSquared,
         {u.rmsSurfaceWaves.lo * u.rmsSurfaceWaves.lo, u.rmsSurfaceWaves.hi * u.rmsSurfaceWaves.hi},
         u.rmsBound},
    };
    for (const auto& f : figures) {
      const double lo = quantile(f.simulated, 0.05), hi = quantile(f.simulated, 0.95);
      EXPECT_EQ(f.bound, c.atFloor) << c.name << ": " << f.figure;
      // Every simulated figure above the estimate, or none below its lower quantile.
      EXPECT_EQ(lo > f.estimate, c.atFloor) << c.name << ": " << f.figure;
      const Interval wanted =
          c.atFloor ? Interval{0, hi}
                    : Interval{std::max(0.0, 2 * f.estimate - hi), 2 * f.estimate - lo};
      const double slack = 1e-12 * (hi + 1e-9);
      EXPECT_NEAR(f.got.lo, wanted.lo, slack) << c.name << ": " << f.figure;
      EXPECT_NEAR(f.got.hi, wanted.hi, slack) << c.name << ": " << f.figure;
      // The interval holds the figure, and a perfect mirror's true 0 too.
      EXPECT_LE(f.got.lo, f.estimate) << c.name << ": " << f.figure;
      EXPECT_GE(f.got.hi, f.estimate) << c.name << ": " << f.figure;
      if (c.atFloor) {
        EXPECT_LT(f.estimate, 1e-12) << c.name << ": " << f.figure << " of a perfect mirror";
        EXPECT_GT(f.got.hi, 0) << c.name << ": " << f.figure;
      }
    }
    EXPECT_NEAR(u.strehl.lo, strehlOfSurfaceRms(u.rmsSurfaceWaves.hi), 1e-12) << c.name;
    EXPECT_NEAR(u.strehl.hi, strehlOfSurfaceRms(u.rmsSurfaceWaves.lo), 1e-12) << c.name;
    EXPECT_EQ(u.strehl.hi == 1, c.atFloor) << c.name;
    EXPECT_EQ(u.setsForTenPercent == 0, c.atFloor) << c.name << ": " << u.setsForTenPercent;
  }
}

// The jackknife's RMS, bias-corrected, can fall below the RMS itself at the noise floor (and
// be cut to [0, 0]): there it is the bound [0, RMS + t s] too. Over noisy tests of the
// perfect mirror, of 3 to 9 sets or of one with its noise stated, every P-V's and RMS's
// interval holds the figure it is about, some are at the floor (a P-V there with no number
// of sets), and the RMS's holds the true 0 at least as often as its confidence says.
TEST(NoiseFloor, NoisyTestsOfAPerfectMirrorHoldTheirFiguresAndTheTrueZero) {
  const TestInput mirror = perfectMirror();
  const struct {
    const char* name;
    bool stated;
    double sigma;
  } cases[] = {{"3 to 9 sets, 0.02 mm", false, 0.02}, {"one set, 0.01 mm stated", true, 0.01}};
  for (const auto& c : cases) {
    std::mt19937_64 random(11);
    std::normal_distribution<double> noise(0, c.sigma);
    const int trials = 200;
    int bounded = 0, rmsHeldZero = 0;
    for (int trial = 0; trial < trials; ++trial) {
      TestInput in = mirror;
      in.sets.clear();
      for (int s = 0; s < (c.stated ? 1 : 3 + trial % 7); ++s) {
        ReadingSet set{"set " + std::to_string(s + 1), mirror.sets[0].values};
        for (double& v : set.values) v += noise(random);
        in.sets.push_back(set);
      }
      if (c.stated) in.readingUncertainty.assign(in.edges.size(), c.sigma);
      const Report r = reduceReport(in);
      ASSERT_TRUE(r.uncertainty.has_value()) << c.name;
      const Uncertainty& u = *r.uncertainty;
      const struct {
        const char* figure;
        double estimate;
        Interval interval;
        bool bound;
      } figures[] = {
          {"P-V about the chord", r.chordSurfaceWaves, u.chordSurfaceWaves, u.chordBound},
          {"P-V about the best parabola", r.bestParabolaSurfaceWaves, u.bestParabolaSurfaceWaves,
           u.bestParabolaBound},
          {"RMS", r.rmsSurfaceWaves, u.rmsSurfaceWaves, u.rmsBound},
      };
      for (const auto& f : figures) {
        const double slack = 1e-12 * (f.estimate + 1e-9);
        EXPECT_LE(f.interval.lo, f.estimate + slack) << c.name << " " << trial << ": " << f.figure;
        EXPECT_GE(f.interval.hi, f.estimate - slack) << c.name << " " << trial << ": " << f.figure;
        if (f.bound) {
          EXPECT_EQ(f.interval.lo, 0) << c.name << " " << trial << ": " << f.figure;
          ++bounded;
        }
      }
      if (u.rmsBound) {
        EXPECT_EQ(u.strehl.hi, 1) << c.name << " " << trial;
      }
      if (u.bestParabolaBound) {
        EXPECT_EQ(u.setsForTenPercent, 0u) << c.name << " " << trial;
      }
      rmsHeldZero += u.rmsSurfaceWaves.lo == 0;
    }
    std::printf("%-26s at the floor %d, RMS holds 0 in %d of %d\n", c.name, bounded, rmsHeldZero,
                trials);
    EXPECT_GT(bounded, 0) << c.name;
    EXPECT_GE(rmsHeldZero, 0.9 * trials) << c.name;
  }
}

struct Coverage {
  std::string figure;
  int held = 0, trials = 0;
  bool referenceZero = false;  // a height the true best parabola sets to 0
  int pinned = 0;              // trials whose interval is [0, 0] there
  std::vector<int> heldBySets = std::vector<int>(10), trialsBySets = std::vector<int>(10);
  double rate() const { return static_cast<double>(held) / trials; }
};

// The figures with intervals, as (name, true value, estimate's interval) of one trial.
struct Checked {
  std::string name;
  double truth;
  std::optional<Interval> interval;
  bool height = false;
};

std::vector<Checked> checked(const Report& truth, const Report& r) {
  const Uncertainty& u = *r.uncertainty;
  std::vector<Checked> out{
      {"P-V about the chord", truth.chordSurfaceWaves, u.chordSurfaceWaves},
      {"P-V about the best parabola", truth.bestParabolaSurfaceWaves, u.bestParabolaSurfaceWaves},
      {"RMS", truth.rmsSurfaceWaves, u.rmsSurfaceWaves},
      {"Strehl", truth.strehl, u.strehl},
      {"best-fit conic", *truth.bestConic, u.bestConic}};
  for (std::size_t i = 0; i < r.zones.size(); ++i) {
    out.push_back({"height of zone " + std::to_string(i + 1), truth.zones[i].height,
                   r.zones[i].heightInterval, true});
  }
  return out;
}

// Runs `trials` synthetic tests of `mirror` with Gaussian reading noise `sigma`, the number
// of sets from 3 to 9 in turn (or one set with the noise stated as its uncertainty), and
// counts per figure how often its interval holds the true figure.
std::vector<Coverage> calibrate(const TestInput& mirror, double sigma, int trials, bool stated,
                                unsigned seed, Average average = Average::Mean) {
  const Report truth = reduceReport(mirror);
  std::mt19937_64 random(seed);
  std::normal_distribution<double> noise(0, sigma);
  std::vector<Coverage> coverage;
  for (int trial = 0; trial < trials; ++trial) {
    TestInput in = mirror;
    const int sets = stated ? 1 : 3 + trial % 7;
    in.sets.clear();
    for (int s = 0; s < sets; ++s) {
      ReadingSet set{"set " + std::to_string(s + 1), mirror.sets[0].values};
      for (double& v : set.values) v += noise(random);
      in.sets.push_back(set);
    }
    if (stated) in.readingUncertainty.assign(in.edges.size(), sigma);
    Options options;
    options.average = average;
    const Report r = reduceReport(in, options);
    EXPECT_TRUE(r.uncertainty.has_value());
    if (!r.uncertainty) return coverage;
    const std::vector<Checked> figures = checked(truth, r);
    coverage.resize(figures.size());
    for (std::size_t k = 0; k < figures.size(); ++k) {
      coverage[k].figure = figures[k].name;
      ++coverage[k].trials;
      ++coverage[k].trialsBySets[sets];
      const auto& i = figures[k].interval;
      const auto zero = [](double v) { return std::fabs(v) < 1e-12; };
      coverage[k].referenceZero = figures[k].height && zero(figures[k].truth);
      if (i && zero(i->lo) && zero(i->hi) && coverage[k].referenceZero) ++coverage[k].pinned;
      // The true figure, allowing for the rounding of a figure that is exactly an end.
      const double slack = 1e-9 * (std::fabs(figures[k].truth) + 1e-6);
      if (i && i->lo - slack <= figures[k].truth && figures[k].truth <= i->hi + slack) {
        ++coverage[k].held;
        ++coverage[k].heldBySets[sets];
      }
    }
  }
  return coverage;
}

// Every figure's interval holds the true one in 90 % +- 3 % of the trials, printed with
// the rate by the number of sets. At an edge where the true best parabola meets the profile
// at the height of r0, the true height is 0 by the reference's definition, not measured;
// the estimate's reference mostly meets it there too, its interval then [0, 0]. There the
// interval must hold the true 0 at least as often as its confidence says.
void expectCalibrated(const std::vector<Coverage>& coverage, const char* what,
                      bool heights = true) {
  ASSERT_FALSE(coverage.empty());
  for (const Coverage& c : coverage) {
    std::printf("%-30s %-28s %5.1f %%", what, c.figure.c_str(), 100 * c.rate());
    for (std::size_t n = 0; n < c.trialsBySets.size(); ++n) {
      if (c.trialsBySets[n] > 0) {
        std::printf("  %zu: %.0f", n, 100.0 * c.heldBySets[n] / c.trialsBySets[n]);
      }
    }
    std::printf(c.referenceZero ? "  (0 by the reference; [0, 0] in %d trials)\n" : "\n", c.pinned);
    if (!heights && c.figure.rfind("height", 0) == 0) continue;
    if (c.referenceZero) {
      EXPECT_GE(c.rate(), 0.9 - 0.03) << what << ": " << c.figure;
    } else {
      EXPECT_NEAR(c.rate(), 0.9, 0.03) << what << ": " << c.figure;
    }
  }
}

TEST(Calibration, IntervalsFromThreeToNineSetsHoldTheTrueFigureNineTimesInTen) {
  expectCalibrated(calibrate(trueMirror(), 0.02, 1000, false, 1), "200 mm f/6, 0.02 mm");
  expectCalibrated(calibrate(secondMirror(), 0.05, 1000, false, 2), "150 mm f/8 fixed, 0.05 mm");
}

// Sets averaged by their median: the jackknife of a median is only approximate (leaving
// one set out moves it little or not at all), so the figures of the whole mirror are held
// to the band and the heights, measured at 85-91 %, are only shown.
TEST(Calibration, WithTheMedianTheWholeMirrorsFiguresHoldTheirConfidence) {
  expectCalibrated(calibrate(trueMirror(), 0.02, 1000, false, 1, Average::Median),
                   "median, 200 mm f/6", false);
  expectCalibrated(calibrate(secondMirror(), 0.05, 1000, false, 2, Average::Median),
                   "median, 150 mm f/8", false);
}

TEST(Calibration, IntervalsFromAStatedReadingUncertaintyHoldTheTrueFigureNineTimesInTen) {
  expectCalibrated(calibrate(trueMirror(), 0.01, 400, true, 3), "one set, 200 mm f/6, 0.01 mm");
}

// Student's t and the normal quantiles the intervals use, against published tables.
TEST(Statistics, TwoSidedQuantilesOfStudentsTAndTheNormal) {
  const struct {
    double confidence;
    unsigned dof;
    double value;
  } table[] = {{0.9, 1, 6.313752},     {0.9, 2, 2.919986}, {0.9, 3, 2.353363},
               {0.9, 5, 2.015048},     {0.9, 8, 1.859548}, {0.95, 10, 2.228139},
               {0.99, 4, 4.604095},    {0.5, 6, 0.717558}, {0.9, 300, 1.649949},
               {0.95, 1000, 1.962339}, {0.9, 0, 1.644854}, {0.99, 0, 2.575829}};
  for (const auto& row : table) {
    EXPECT_NEAR(twoSidedQuantile(row.confidence, row.dof), row.value, 2e-6)
        << row.confidence << " " << row.dof;
  }
  // The draws are standard normal and the same from the same seed.
  NormalDraws a(7), b(7);
  std::vector<double> values;
  for (int i = 0; i < 20000; ++i) {
    values.push_back(a.next());
    EXPECT_EQ(values.back(), b.next());
  }
  EXPECT_NEAR(mean(values), 0, 0.03);
  EXPECT_NEAR(sampleDeviation(values), 1, 0.02);
  EXPECT_NEAR(quantile(values, 0.95), 1.644854, 0.05);
}

}  // namespace
}  // namespace cuchilla::report

// SPDX-License-Identifier: GPL-3.0-or-later
// The readings found in simulated pictures against the model's readings: random mirrors of
// 150 to 300 mm at f/4 to f/8, 3 to 8 zones, either source, paraboloids and zonal errors,
// pictures every 0.1 mm about the nulls with a reference, an 800-pixel disc. The sample is
// 12 mirrors here (6 without noise); CUCHILLA_PHOTO_MIRRORS=100 runs the full table
// (scripts/photo-table.sh).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "SimulatedMirrors.h"
#include "report/model/ReportReduction.h"

namespace cuchilla::analysis {
namespace {

int mirrorCount(int fallback) {
  const char* n = std::getenv("CUCHILLA_PHOTO_MIRRORS");
  return n ? std::max(1, std::atoi(n)) : fallback;
}

report::TestInput reportInput(const SimulatedMirror& m, const std::vector<double>& readings) {
  report::TestInput in;
  in.origin = "simulated";
  in.diameter = m.diameter;
  in.radiusOfCurvature = m.R;
  in.conic = -1;
  in.source = m.source;
  in.innerEdge = m.zones.innerEdge;
  in.edges = m.zones.edges;
  in.sets = {{"pictures", readings}};
  return in;
}

struct Tally {
  int zones = 0, within = 0, covered = 0;
  double worst = 0, worstSurface = 0, sumError = 0, sumRatio = 0;
};

Tally runTable(int mirrors, const PictureConditions& conditions, double tolerance,
               std::uint32_t seed) {
  std::mt19937 rng(seed);
  Tally tally;
  for (int k = 0; k < mirrors; ++k) {
    const SimulatedMirror m = randomMirror(rng);
    const SimulatedSeries s = simulateSeries(m, conditions, rng);
    const Analysis a = analyse(requestFor(m, s));
    EXPECT_NEAR(a.disc.x, s.disc.x, 0.05) << "mirror " << k;
    EXPECT_NEAR(a.disc.y, s.disc.y, 0.05) << "mirror " << k;
    EXPECT_NEAR(a.disc.radius, s.disc.radius, 0.05) << "mirror " << k;
    std::vector<double> found;
    for (std::size_t z = 0; z < m.readings.size(); ++z) {
      const double error = a.zones[z].reading - m.readings[z];
      found.push_back(a.zones[z].reading);
      ++tally.zones;
      tally.worst = std::max(tally.worst, std::abs(error));
      tally.sumError += std::abs(error);
      tally.sumRatio += std::abs(error) / a.zones[z].uncertainty;
      tally.within += std::abs(error) <= tolerance;
      tally.covered += std::abs(error) <= 2 * a.zones[z].uncertainty;
      EXPECT_LE(std::abs(error), tolerance)
          << "mirror " << k << " (D " << m.diameter << ", R " << m.R << ") zone " << z + 1
          << ": model " << m.readings[z] << ", found " << a.zones[z].reading;
      EXPECT_GE(a.zones[z].picturesUsed.size(), 2u);
    }
    // The report of the found readings against the report of the model's.
    const report::Report modelReport = report::reduceReport(reportInput(m, m.readings));
    const report::Report foundReport = report::reduceReport(reportInput(m, found));
    double surface =
        std::abs(modelReport.bestParabolaSurfaceWaves - foundReport.bestParabolaSurfaceWaves);
    for (std::size_t i = 0; i < modelReport.profile.size(); ++i) {
      surface = std::max(surface, std::abs(modelReport.profile[i] - foundReport.profile[i]));
    }
    tally.worstSurface = std::max(tally.worstSurface, surface);
    EXPECT_LE(surface, 0.01) << "mirror " << k;
  }
  std::printf(
      "%d mirrors, %d zones: %d within %.3f mm (worst %.4f mm, mean %.4f mm), %d within "
      "2 standard uncertainties (%.1f %%; mean |error| / uncertainty %.2f), reports agree "
      "to %.4f wave\n",
      mirrors, tally.zones, tally.within, tolerance, tally.worst, tally.sumError / tally.zones,
      tally.covered, 100.0 * tally.covered / tally.zones, tally.sumRatio / tally.zones,
      tally.worstSurface);
  return tally;
}

TEST(Accuracy, NoisyCompressedPicturesGiveEveryZoneWithinFiveMicrons) {
  const Tally t = runTable(mirrorCount(12), PictureConditions{}, 0.005, 2026);
  EXPECT_GE(t.covered, 0.95 * t.zones);
}

TEST(Accuracy, NoiselessPicturesGiveEveryZoneWithinThreeMicrons) {
  // Compressed with the uneven lighting, and as drawn, evenly lit: 8-bit steps and nothing
  // to dither them.
  for (const PictureConditions& c :
       {PictureConditions{0, 0.2, 85, 800}, PictureConditions{0, 0, 0, 800}}) {
    const Tally t = runTable(mirrorCount(6), c, 0.003, 1789);
    EXPECT_GE(t.covered, 0.95 * t.zones);
  }
}

}  // namespace
}  // namespace cuchilla::analysis

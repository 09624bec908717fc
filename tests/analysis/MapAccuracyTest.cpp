// SPDX-License-Identifier: GPL-3.0-or-later
// The surface map of simulated series against the truth: random mirrors of 150 to 400 mm
// at f/3.5 to f/8, either source, astigmatism of 20 to 200 nm at any axis, coma, trefoil,
// zonal errors and turned edges; pictures every 0.1 mm, a reference, noise of 4 grey levels,
// a 20 % lighting gradient, JPEG quality 85, the disc 800 pixels across. The sample is 3
// mirrors here; CUCHILLA_MAP_MIRRORS=40 runs the full table (scripts/map-table.sh).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "SimulatedMaps.h"

namespace cuchilla::analysis {
namespace {

constexpr double kWave = 560e-6;  // mm

// The table's seed: CUCHILLA_MAP_SEED to run other mirrors than the usual ones.
std::uint32_t seed() {
  const char* s = std::getenv("CUCHILLA_MAP_SEED");
  return s ? static_cast<std::uint32_t>(std::strtoul(s, nullptr, 10)) : 31;
}

int mirrorCount(int fallback) {
  const char* n = std::getenv("CUCHILLA_MAP_MIRRORS");
  return n ? std::max(1, std::atoi(n)) : fallback;
}

TEST(MapAccuracy, RandomMirrorsAreMappedWithinAFortiethOfAWave) {
  std::mt19937 rng(seed());
  const int mirrors = mirrorCount(3);
  int terms = 0, covered = 0, figures = 0, figuresCovered = 0;
  double worstRms = 0, worstAstigmatism = 0, worstAxis = 0, sumRatio = 0;
  for (int k = 0; k < mirrors; ++k) {
    const MapMirror m = randomMapMirror(rng);
    const MapRun run = runMap(m, MapConditions{}, static_cast<std::uint32_t>(rng()));
    const SurfaceMap& map = run.map;
    SCOPED_TRACE("mirror " + std::to_string(k) + ": D " + std::to_string(m.diameter) + ", R " +
                 std::to_string(m.R) + (m.source == Source::Fixed ? ", fixed" : ", moving"));
    // The wavefront's difference from the truth: twice the surface's.
    const double rmsWaves = 2 * run.differenceRms / kWave;
    worstRms = std::max(worstRms, rmsWaves);
    EXPECT_LE(rmsWaves, 1.0 / 40);
    EXPECT_GE(map.coverage, 0.95);
    EXPECT_GE(map.across, 32);
    const double z5 = run.truthZernike[5], z6 = run.truthZernike[6];
    const double astigmatism = astigmatismOf(z5, z6);
    const double error = std::abs(map.astigmatism - astigmatism);
    worstAstigmatism = std::max(worstAstigmatism, error / astigmatism);
    EXPECT_LE(error, std::max(0.1 * astigmatism, 5e-6));
    double axisError = std::abs(map.axisDegrees - astigmatismAxis(z5, z6));
    axisError = std::min(axisError, 180 - axisError);
    worstAxis = std::max(worstAxis, axisError);
    EXPECT_LE(axisError, 5);
    // The stated uncertainties against the truth: 2 u holds it for 95 % of them.
    for (int t = 5; t <= kMaxNoll; ++t) {
      const double e = std::abs(map.zernike[t] - run.truthZernike[t]);
      ++terms;
      covered += e <= 2 * map.zernikeUncertainty[t];
      sumRatio += e / map.zernikeUncertainty[t];
    }
    if (std::getenv("CUCHILLA_MAP_VERBOSE")) {
      std::printf(
          "mirror %d: D %.0f f/%.1f %s, 1/%.0f wave, astigmatism %.1f nm (error %.2f, u %.2f)\n", k,
          m.diameter, m.R / (2 * m.diameter), m.source == Source::Fixed ? "fixed" : "moving",
          1 / rmsWaves, astigmatism * 1e6, error * 1e6, map.astigmatismUncertainty * 1e6);
      for (int t = 5; t <= 16; ++t)
        std::printf("   Z%d %.3f (truth %.3f) u %.3f\n", t, map.zernike[t] * 1e6,
                    run.truthZernike[t] * 1e6, map.zernikeUncertainty[t] * 1e6);
    }
    ++figures;
    figuresCovered += error <= 2 * map.astigmatismUncertainty;
  }
  std::printf(
      "%d mirrors: worst map difference 1/%.0f wave RMS (wavefront), astigmatism within %.1f %% "
      "and %.2f degrees; Zernike terms within 2 u: %.1f %% (mean |error| / u %.2f), "
      "astigmatism within 2 u: %.0f %%\n",
      mirrors, 1 / worstRms, 100 * worstAstigmatism, worstAxis, 100.0 * covered / terms,
      sumRatio / terms, 100.0 * figuresCovered / figures);
  EXPECT_GE(covered, 0.95 * terms);
}

TEST(MapAccuracy, APerfectParaboloidMapsWithinAHundredthOfAWave) {
  for (Source source : {Source::Moving, Source::Fixed}) {
    const MapRun run = runMap(mapMirror(300, 4, source, {}), MapConditions{}, 17);
    EXPECT_LE(2 * run.differenceRms / kWave, 1.0 / 100);
    EXPECT_LE(2 * run.map.rms / kWave, 1.0 / 100);
  }
}

}  // namespace
}  // namespace cuchilla::analysis

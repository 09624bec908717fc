// SPDX-License-Identifier: GPL-3.0-or-later
// The surface map of simulated series against the truth: random mirrors of 150 to 400 mm
// at f/3.5 to f/8, either source, astigmatism of 20 to 200 nm at any axis, coma, trefoil,
// zonal errors and turned edges; pictures every 0.1 mm, a reference, noise of 4 grey levels,
// a 20 % lighting gradient, JPEG quality 85, the disc 800 pixels across. The sample is 3
// mirrors here; CUCHILLA_MAP_MIRRORS=40 runs the full table (scripts/map-table.sh).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "SimulatedMaps.h"
#include "report/model/ReportReduction.h"

namespace cuchilla::analysis {
namespace {

constexpr double kWave = 560e-6;  // mm

// The table's seeds: CUCHILLA_MAP_SEED to run other mirrors than the usual ones, several
// seeds ("31 1 2 3") for as many sets of mirrors.
std::vector<std::uint32_t> seeds() {
  const char* s = std::getenv("CUCHILLA_MAP_SEED");
  if (!s) return {31};
  std::vector<std::uint32_t> out;
  for (char* end = nullptr;; s = end) {
    const unsigned long value = std::strtoul(s, &end, 10);
    if (end == s) break;
    out.push_back(static_cast<std::uint32_t>(value));
  }
  return out.empty() ? std::vector<std::uint32_t>{31} : out;
}

// The astigmatisms' range, wavefront nm: CUCHILLA_MAP_ASTIGMATISM="LEAST MOST" for mirrors
// nearly free of it, where its magnitude is not far above its noise (20 to 200 by default).
std::pair<double, double> astigmatismRange() {
  const char* s = std::getenv("CUCHILLA_MAP_ASTIGMATISM");
  if (!s) return {20, 200};
  char* end = nullptr;
  const double least = std::strtod(s, &end);
  return {least, std::strtod(end, nullptr)};
}

int mirrorCount(int fallback) {
  const char* n = std::getenv("CUCHILLA_MAP_MIRRORS");
  return n ? std::max(1, std::atoi(n)) : fallback;
}

// The RMS difference, in the test's unit, between the map's symmetric part and the zone
// reduction of its upright pictures, at the reduction's radii, each about its own best
// a + b r^2 (the reduction's profile is about its best parabola, the map's without focus).
double profileDifference(const MapMirror& m, const MapRun& run, bool truth = false) {
  report::TestInput in;
  in.origin = "simulated";
  in.diameter = m.diameter;
  in.radiusOfCurvature = m.R;
  in.conic = -1;
  in.source = m.source == Source::Moving ? report::Source::Moving : report::Source::Fixed;
  in.innerEdge = run.zones.innerEdge;
  in.edges = run.zones.edges;
  in.sets = {{"pictures", run.readings}};
  const report::Report zonal = report::reduceReport(in);
  std::vector<ProfilePoint> profile = run.map.profile;
  if (truth) {  // the truth's rings, as the map's
    const int N = run.map.across;
    std::vector<double> rs(N, 0), hs(N, 0), ns(N, 0);
    for (int k = 0; k < N * N; ++k) {
      if (!std::isfinite(run.truth[k])) continue;
      const double rr =
          std::hypot(run.map.x0 + (k % N) * run.map.cell, run.map.x0 + (k / N) * run.map.cell);
      const int b = std::min(N - 1, static_cast<int>(rr / run.map.cell));
      rs[b] += rr, hs[b] += run.truth[k], ns[b] += 1;
    }
    profile.clear();
    for (int b = 0; b < N; ++b)
      if (ns[b] > 0) profile.push_back({rs[b] / ns[b], hs[b] / ns[b]});
  }
  std::vector<double> r, difference;
  for (std::size_t i = 0; i < zonal.radii.size(); ++i) {
    const double at = zonal.radii[i];
    if (at > profile.back().r) continue;  // past the map's last ring, 0.97 of the radius
    double h = profile.front().height;
    for (std::size_t k = 1; k < profile.size(); ++k) {
      if (profile[k].r < at) continue;
      const double t = (at - profile[k - 1].r) / (profile[k].r - profile[k - 1].r);
      h = profile[k - 1].height + std::max(0.0, t) * (profile[k].height - profile[k - 1].height);
      break;
    }
    r.push_back(at);
    difference.push_back(h - zonal.profile[i] * zonal.wavelength);
  }
  // Less the best a + b r^2, by least squares.
  double s0 = 0, s1 = 0, s2 = 0, t0 = 0, t1 = 0;
  for (std::size_t i = 0; i < r.size(); ++i) {
    const double q = r[i] * r[i];
    s0 += 1, s1 += q, s2 += q * q, t0 += difference[i], t1 += difference[i] * q;
  }
  const double det = s0 * s2 - s1 * s1;
  const double a = (t0 * s2 - t1 * s1) / det, b = (s0 * t1 - s1 * t0) / det;
  double sum = 0;
  for (std::size_t i = 0; i < r.size(); ++i) {
    const double e = difference[i] - a - b * r[i] * r[i];
    sum += e * e;
  }
  return std::sqrt(sum / r.size());
}

TEST(MapAccuracy, RandomMirrorsAreMappedWithinAFortiethOfAWave) {
  const std::vector<std::uint32_t> sets = seeds();
  const int perSet = mirrorCount(3), mirrors = perSet * static_cast<int>(sets.size());
  int terms = 0, covered = 0, figures = 0, figuresCovered = 0, axesCovered = 0, reduced = 0;
  double worstRms = 0, worstAstigmatism = 0, worstAxis = 0, sumRatio = 0, worstProfile = 0,
         worstTruthProfile = 0, astigmatismRatio = 0, axisRatio = 0, leastCoverage = 1;
  const auto range = astigmatismRange();
  std::mt19937 rng;
  for (int k = 0; k < mirrors; ++k) {
    if (k % perSet == 0) rng.seed(sets[k / perSet]);
    const MapMirror m = randomMapMirror(rng, range.first, range.second);
    MapConditions conditions;
    conditions.zones = 8;
    const MapRun run = runMap(m, conditions, static_cast<std::uint32_t>(rng()));
    const SurfaceMap& map = run.map;
    SCOPED_TRACE("mirror " + std::to_string(k) + ": D " + std::to_string(m.diameter) + ", R " +
                 std::to_string(m.R) + (m.source == Source::Fixed ? ", fixed" : ", moving"));
    // The wavefront's difference from the truth: twice the surface's.
    const double rmsWaves = 2 * run.differenceRms / kWave;
    worstRms = std::max(worstRms, rmsWaves);
    EXPECT_LE(rmsWaves, 1.0 / 40);
    // Every mirror's map covers 95 % of its disc: the pictures span every zone's null.
    EXPECT_GE(map.coverage, 0.95);
    leastCoverage = std::min(leastCoverage, map.coverage);
    EXPECT_GE(map.across, 32);
    const double z5 = run.truthZernike[5], z6 = run.truthZernike[6];
    const double astigmatism = astigmatismOf(z5, z6);
    const double error = std::abs(map.astigmatism - astigmatism);
    EXPECT_LE(error, std::max(0.1 * astigmatism, 5e-6));
    // The magnitude is asked within 10 %, the axis within 5 degrees, from 20 nm.
    const bool asked = astigmatism >= 20e-6;
    if (asked) worstAstigmatism = std::max(worstAstigmatism, error / astigmatism);
    double axisError = std::abs(map.axisDegrees - astigmatismAxis(z5, z6));
    axisError = std::min(axisError, 180 - axisError);
    if (asked) {
      worstAxis = std::max(worstAxis, axisError);
      EXPECT_LE(axisError, 5);
    }
    // The symmetric part beside the zone reduction of the same pictures (8 zones): as far
    // from it as the truth's symmetric part is, what is left being the reduction's own.
    const double profile = run.readings.empty() ? 0 : profileDifference(m, run);
    const double truthProfile = run.readings.empty() ? 0 : profileDifference(m, run, true);
    worstProfile = std::max(worstProfile, profile);
    worstTruthProfile = std::max(worstTruthProfile, truthProfile);
    reduced += !run.readings.empty();
    EXPECT_NEAR(profile, truthProfile, 0.5e-6);
    // The stated uncertainties against the truth: 2 u holds it for 95 % of them.
    for (int t = 5; t <= kMaxNoll; ++t) {
      const double e = std::abs(map.zernike[t] - run.truthZernike[t]);
      ++terms;
      covered += e <= 2 * map.zernikeUncertainty[t];
      sumRatio += e / map.zernikeUncertainty[t];
    }
    if (std::getenv("CUCHILLA_MAP_VERBOSE")) {
      std::printf(
          "  symmetric part: the map's %.2f nm RMS from the zone reduction, the truth's %.2f nm\n",
          profile * 1e6, truthProfile * 1e6);
      std::printf(
          "mirror %d: D %.0f f/%.1f %s, 1/%.0f wave, astigmatism %.1f nm (error %.2f, u %.2f)\n", k,
          m.diameter, m.R / (2 * m.diameter), m.source == Source::Fixed ? "fixed" : "moving",
          1 / rmsWaves, astigmatism * 1e6, error * 1e6, map.astigmatismUncertainty * 1e6);
      std::printf(
          "astigmatism %d: truth %.4f at %.4f, map %.4f at %.4f, u %.4f and %.4f; Z5 %.4f (truth "
          "%.4f) u %.4f, Z6 %.4f (truth %.4f) u %.4f\n",
          k, astigmatism * 1e6, astigmatismAxis(z5, z6), map.astigmatism * 1e6, map.axisDegrees,
          map.astigmatismUncertainty * 1e6, map.axisUncertainty, map.zernike[5] * 1e6, z5 * 1e6,
          map.zernikeUncertainty[5] * 1e6, map.zernike[6] * 1e6, z6 * 1e6,
          map.zernikeUncertainty[6] * 1e6);
      for (int t = 5; t <= 16; ++t)
        std::printf("   Z%d %.3f (truth %.3f) u %.3f\n", t, map.zernike[t] * 1e6,
                    run.truthZernike[t] * 1e6, map.zernikeUncertainty[t] * 1e6);
    }
    ++figures;
    figuresCovered += error <= 2 * map.astigmatismUncertainty;
    axesCovered += axisError <= 2 * map.axisUncertainty;
    astigmatismRatio += error / map.astigmatismUncertainty;
    axisRatio += axisError / map.axisUncertainty;
  }
  std::printf(
      "%d mirrors: worst map difference 1/%.0f wave RMS (wavefront), astigmatism within %.1f %% "
      "and %.2f degrees; Zernike terms within 2 u: %.1f %% (mean |error| / u %.2f), "
      "astigmatism within 2 u: %.1f %% (mean |error| / u %.2f), its axis %.1f %% (%.2f); the "
      "symmetric part within %.2f nm RMS of the zone reduction (the truth's within %.2f nm; %d "
      "mirrors reduced); the least covered %.1f %% of its disc\n",
      mirrors, 1 / worstRms, 100 * worstAstigmatism, worstAxis, 100.0 * covered / terms,
      sumRatio / terms, 100.0 * figuresCovered / figures, astigmatismRatio / figures,
      100.0 * axesCovered / figures, axisRatio / figures, worstProfile * 1e6,
      worstTruthProfile * 1e6, reduced, 100 * leastCoverage);
  EXPECT_GE(covered, 0.95 * terms);
  // The astigmatism's coverage is one figure a mirror: measured over a hundred mirrors and
  // more (40 give it within a few per cent), not by the sample of a few.
  if (mirrors >= 100) {
    EXPECT_GE(figuresCovered, 0.95 * figures);
    EXPECT_GE(axesCovered, 0.95 * figures);
  }
}

TEST(MapAccuracy, APerfectParaboloidMapsWithinAHundredthOfAWave) {
  for (Source source : {Source::Moving, Source::Fixed}) {
    const MapRun run = runMap(mapMirror(300, 4, source, {}), MapConditions{}, 17);
    EXPECT_LE(2 * run.differenceRms / kWave, 1.0 / 100);
    EXPECT_LE(2 * run.map.rms / kWave, 1.0 / 100);
    std::printf("a perfect paraboloid, %s source: the map's RMS 1/%.0f wave (wavefront)\n",
                source == Source::Fixed ? "fixed" : "moving", kWave / (2 * run.map.rms));
  }
}

}  // namespace
}  // namespace cuchilla::analysis

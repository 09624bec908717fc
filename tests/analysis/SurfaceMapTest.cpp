// SPDX-License-Identifier: GPL-3.0-or-later
// The surface map from two series of simulated pictures: the cells, the conventions of the
// map (x right, y up, heights towards the centre of curvature), the astigmatism's measure,
// and the map of known surfaces against their truth.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "SimulatedMaps.h"
#include "analysis/NormalDraws.h"
#include "analysis/SurfaceMap.h"
#include "analysis/Zernike.h"

namespace cuchilla::analysis {
namespace {

TEST(Astigmatism, IsTheWavefrontPeakToValleyAlongTheMostCurvedMeridian) {
  struct Case {
    double z5, z6;
    double nm, axis;
  } cases[] = {{0, 10, 4 * std::sqrt(6.0) * 10, 0},     {10, 0, 4 * std::sqrt(6.0) * 10, 45},
               {0, -10, 4 * std::sqrt(6.0) * 10, 90},   {-10, 0, 4 * std::sqrt(6.0) * 10, 135},
               {3, 4, 4 * std::sqrt(6.0) * 5, 18.4349}, {-3, 4, 4 * std::sqrt(6.0) * 5, 161.5651}};
  for (const Case& c : cases) {
    EXPECT_NEAR(astigmatismOf(c.z5, c.z6), c.nm, 1e-9) << c.z5 << "," << c.z6;
    EXPECT_NEAR(astigmatismAxis(c.z5, c.z6), c.axis, 1e-3) << c.z5 << "," << c.z6;
    // Along the axis the term is highest at the rim: the surface most curved there.
    const double a = c.axis * M_PI / 180;
    const double along = c.z5 * zernike(5, std::cos(a), std::sin(a)).value +
                         c.z6 * zernike(6, std::cos(a), std::sin(a)).value;
    EXPECT_NEAR(along, c.nm / 4, 1e-3);
  }
}

// The astigmatism's stated uncertainties against its own Z5, Z6 drawn about the truth with a
// known covariance (round and drawn out, at any axis): 2 u holds the true magnitude and the
// true axis at least 95 % of the time, from a magnitude of 0 (where the estimate's length is
// biased and its axis unknown) to many times the noise, and is no wider than the linear
// propagation where that holds (the large magnitudes), but for the widening.
TEST(Astigmatism, TheStatedUncertaintiesHoldTheTruthAtEveryMagnitude) {
  const struct {
    double sigma5, sigma6, rho;  // the standard deviations of Z5, Z6 and their correlation
  } noises[] = {{1, 1, 0}, {0.5, 1.5, 0}, {1, 1, 0.6}};
  NormalDraws draws(20270104);
  std::mt19937 axes(7);
  std::uniform_real_distribution<double> turn(0, M_PI);
  constexpr int kDraws = 4000;
  for (const auto& noise : noises) {
    const double c55 = noise.sigma5 * noise.sigma5, c66 = noise.sigma6 * noise.sigma6;
    const double c56 = noise.rho * noise.sigma5 * noise.sigma6;
    const double largest =
        0.5 * (c55 + c66) + std::sqrt(0.25 * (c55 - c66) * (c55 - c66) + c56 * c56);
    for (double magnitude : {0.0, 0.5, 1.0, 2.0, 3.0, 5.0, 10.0, 100.0}) {
      SCOPED_TRACE("noise " + std::to_string(noise.sigma5) + ", " + std::to_string(noise.sigma6) +
                   ", " + std::to_string(noise.rho) + "; magnitude " + std::to_string(magnitude));
      int heldMagnitude = 0, heldAxis = 0;
      double widest = 0;
      for (int k = 0; k < kDraws; ++k) {
        const double phi = turn(axes);
        const double t5 = magnitude * std::sin(phi), t6 = magnitude * std::cos(phi);
        const double a = draws.next(), b = draws.next();
        const double z5 = t5 + noise.sigma5 * a;
        const double z6 =
            t6 + noise.sigma6 * (noise.rho * a + std::sqrt(1 - noise.rho * noise.rho) * b);
        const AstigmatismUncertainty u = astigmatismUncertainty(z5, z6, c55, c56, c66);
        heldMagnitude += std::abs(astigmatismOf(z5, z6) - astigmatismOf(t5, t6)) <= 2 * u.nm;
        double d = std::abs(astigmatismAxis(z5, z6) - astigmatismAxis(t5, t6));
        d = std::min(d, 180 - d);
        heldAxis += d <= 2 * u.axisDegrees;
        EXPECT_LE(u.axisDegrees, 45);
        widest = std::max(widest, u.nm / astigmatismOf(std::sqrt(largest), 0));
      }
      EXPECT_GE(heldMagnitude, 0.95 * kDraws);
      if (magnitude > 0) {
        EXPECT_GE(heldAxis, 0.95 * kDraws);
      }
      // Far above the noise: the linear propagation (the largest deviation, along any
      // direction), widened by 1.15, and no more.
      if (magnitude == 100.0) {
        EXPECT_LE(widest, 1.15 * 1.01);
      }
    }
  }
}

TEST(CellGrid, CellsRunRightAndUpFromTheLowerLeftAndCoverTheDisc) {
  const Disc disc{100, 90, 80};
  const CellGrid grid(disc, 100, 10, 200, 180);
  const int N = grid.across();
  EXPECT_EQ(N, 32);  // 160 pixels across: the fewest cells allowed
  EXPECT_NEAR(grid.cell(), 200.0 / N, 1e-12);
  EXPECT_NEAR(grid.x0(), -100 + 0.5 * grid.cell(), 1e-12);
  // Light the upper right quarter of the picture (x right of, y above the centre).
  Raster picture(200, 180, 1);
  for (int y = 0; y < 180; ++y)
    for (int x = 0; x < 200; ++x) picture.row(y)[x] = (x >= 100 && y < 90) ? 200 : 20;
  const CellGrid::Light light = grid.measure(picture);
  int inMap = 0, annulus = 0;
  for (int j = 0; j < N; ++j) {
    for (int i = 0; i < N; ++i) {
      const int c = j * N + i;
      const double r = std::hypot(grid.x(i), grid.x(j));
      if (r >= 10 && r <= 97) ++annulus;
      inMap += grid.inMap(c);
      if (!grid.inMap(c)) continue;
      EXPECT_EQ(light.cells[c], i >= N / 2 && j >= N / 2 ? 200 : 20) << i << "," << j;
      EXPECT_NEAR(grid.centroidX(c), grid.x(i), 0.6 * grid.cell());
      EXPECT_NEAR(grid.centroidY(c), grid.x(j), 0.6 * grid.cell());
    }
  }
  EXPECT_GE(inMap, 0.95 * annulus);
  // The dark ground, beyond the disc: the ring's pixels right of and above the centre are
  // lit, about a quarter of them.
  EXPECT_GT(light.dark, 20 + 0.2 * 180);
  EXPECT_LT(light.dark, 20 + 0.3 * 180);
  EXPECT_THROW(grid.measure(Raster(100, 100, 1)), MapError);
}

MapConditions quick() {
  MapConditions c;
  c.discDiameter = 320;
  c.step = 0.2;
  return c;
}

TEST(SurfaceMap, KnownSurfacesAreMappedWithinAFractionOfTheirErrors) {
  struct Case {
    const char* what;
    double diameter, focalRatio;
    Source source;
    std::vector<std::pair<int, double>> terms;  // Noll, surface nm
    bool noisy;
  } cases[] = {
      {"a perfect paraboloid", 200, 5, Source::Moving, {}, true},
      {"astigmatism at 0 degrees", 200, 5, Source::Moving, {{6, 15}}, true},
      {"astigmatism at 30 degrees", 250, 6, Source::Fixed, {{5, 8.66}, {6, 5}}, true},
      {"astigmatism at 120 degrees", 150, 4, Source::Moving, {{5, -8.66}, {6, -5}}, false},
      {"coma, trefoil and spherical", 200, 5, Source::Fixed, {{7, 12}, {10, -8}, {11, 10}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapConditions conditions = quick();
    if (!c.noisy) conditions.noise = conditions.gradient = conditions.jpegQuality = 0;
    const MapRun run =
        runMap(mapMirror(c.diameter, c.focalRatio, c.source, c.terms), conditions, 3);
    EXPECT_GE(run.map.across, 32);
    EXPECT_GE(run.map.coverage, 0.95);
    // 1/100 wave of 560 nm on the wavefront is 2.8 nm on the surface.
    EXPECT_LT(run.differenceRms, 2.8e-6);
    double astigmatism = 0;
    for (const auto& [noll, nm] : c.terms) {
      EXPECT_NEAR(run.map.zernike[noll], nm * 1e-6, 0.05 * std::abs(nm) * 1e-6 + 0.5e-6)
          << "Z" << noll;
      if (noll == 5 || noll == 6) astigmatism += nm * nm;
    }
    if (astigmatism > 0) {
      const double z5 = run.truthZernike[5], z6 = run.truthZernike[6];
      EXPECT_NEAR(run.map.astigmatism, astigmatismOf(z5, z6), 0.05 * astigmatismOf(z5, z6));
      EXPECT_NEAR(run.map.axisDegrees, astigmatismAxis(z5, z6), 2);
    } else {
      EXPECT_LT(run.map.astigmatism, 2e-6);
    }
    EXPECT_GT(run.map.strehl, 0.5);
    EXPECT_LE(run.map.strehl, 1);
  }
}

TEST(SurfaceMap, HeightsAreTowardsTheCentreOfCurvatureWithYUp) {
  // Coma y (Z7 > 0) raises the glass at the top of the disc (y > 0) and lowers it at the
  // bottom; the map's rows run upwards from j = 0.
  MapConditions conditions = quick();
  conditions.noise = conditions.gradient = conditions.jpegQuality = 0;
  const MapRun run = runMap(mapMirror(200, 5, Source::Moving, {{7, 20}}), conditions, 5);
  const int N = run.map.across;
  double top = 0, bottom = 0;
  for (int i = 0; i < N; ++i) {
    for (int j = 0; j < N; ++j) {
      const double h = run.map.heights[j * N + i];
      if (!std::isfinite(h) || std::abs(run.map.x0 + i * run.map.cell) > 20) continue;
      const double y = run.map.x0 + j * run.map.cell;
      if (y > 80) top += h;
      if (y < -80) bottom += h;
    }
  }
  EXPECT_GT(top, 0);
  EXPECT_LT(bottom, 0);
  // The profile of a symmetric error follows it: spherical (Z11 > 0) high at centre and rim.
  const MapRun sphere = runMap(mapMirror(200, 5, Source::Moving, {{11, 20}}), conditions, 5);
  ASSERT_GE(sphere.map.profile.size(), 10u);
  const auto& profile = sphere.map.profile;
  const double middle = profile[profile.size() * 7 / 10].height;
  EXPECT_GT(profile.front().height, middle + 20e-6);
  EXPECT_GT(profile.back().height, middle + 20e-6);
}

TEST(SurfaceMap, TheKnifesOffsetAndSideComeOutAsTiltAlone) {
  // The edge off the axis by e, on either side, and a slit of the other sign (the knife
  // covering the other half): the same map.
  MapConditions conditions = quick();
  conditions.noise = conditions.gradient = conditions.jpegQuality = 0;
  const MapMirror mirror = mapMirror(200, 5, Source::Moving, {{5, 10}, {9, 6}});
  conditions.knifeLateral = 0;
  const MapRun centred = runMap(mirror, conditions, 9);
  for (const auto& [lateral, width] : {std::pair{0.04, 0.15}, {-0.03, 0.15}, {0.02, -0.15}}) {
    conditions.knifeLateral = lateral;
    conditions.sourceWidth = width;
    const MapRun run = runMap(mirror, conditions, 9);
    EXPECT_NEAR(run.map.slitWidth[0], width, 0.01 * std::abs(width)) << lateral;
    EXPECT_NEAR(run.map.slitWidth[1], width, 0.01 * std::abs(width)) << lateral;
    for (int t : {5, 6, 9, 10})
      EXPECT_NEAR(run.map.zernike[t], centred.map.zernike[t], 0.3e-6) << lateral << " Z" << t;
  }
}

TEST(SurfaceMap, TheMirrorTurnedOnItsStandTellsItsAstigmatismFromTheStands) {
  // The mirror's own astigmatism (40 nm at 20 degrees, of the wavefront) turns with it; the
  // stand's (25 nm at 100 degrees) stays where it is. Turned by 90 degrees, the mirror's
  // Z5 and Z6 change sign. The turned mirror's series has the upright knife alone.
  const auto terms = [](double nm, double axisDegrees) {
    const double c = nm / (4 * std::sqrt(6.0)), a = 2 * axisDegrees * M_PI / 180;
    return Astigmatism{c * std::sin(a), c * std::cos(a)};
  };
  const Astigmatism mirror = terms(40, 20), stand = terms(25, 100);
  MapConditions conditions = quick();
  const MapRun upright = runMap(
      mapMirror(200, 5, Source::Moving, {{5, mirror.z5 + stand.z5}, {6, mirror.z6 + stand.z6}}),
      conditions, 21);
  MapRun turned = runMap(
      mapMirror(200, 5, Source::Moving, {{5, stand.z5 - mirror.z5}, {6, stand.z6 - mirror.z6}}),
      conditions, 22);
  // From the slopes of both knives, the map's own astigmatism, and the dial's focus.
  const SlopeFit both = fitSlopes(upright.request);
  EXPECT_NEAR(both.astigmatism.z5, upright.map.zernike[5], 0.1e-6);
  EXPECT_NEAR(both.astigmatism.z6, upright.map.zernike[6], 0.1e-6);
  turned.request.series.resize(1);  // the upright knife's series alone
  ASSERT_EQ(turned.request.series[0].knifeDegrees, 0);
  const AstigmatismParts parts =
      splitAstigmatism(Astigmatism{upright.map.zernike[5], upright.map.zernike[6]},
                       fitSlopes(turned.request, &both.z4).astigmatism);
  const double tolerance = 0.3e-6;  // of 4.1 and 2.6 nm
  EXPECT_NEAR(parts.mirror.z5 * 1e6, mirror.z5, tolerance * 1e6);
  EXPECT_NEAR(parts.mirror.z6 * 1e6, mirror.z6, tolerance * 1e6);
  EXPECT_NEAR(parts.stand.z5 * 1e6, stand.z5, tolerance * 1e6);
  EXPECT_NEAR(parts.stand.z6 * 1e6, stand.z6, tolerance * 1e6);
  EXPECT_NEAR(astigmatismAxis(parts.mirror.z5, parts.mirror.z6), 20, 2);
  EXPECT_NEAR(astigmatismAxis(parts.stand.z5, parts.stand.z6), 100, 2);
}

TEST(SurfaceMap, SaysWhichCellsItsPicturesDoNotReachAndWhereTheirNullsLie) {
  // Both series cut to the part of their positions from `from` to `to`: the cells whose
  // nulls lie outside stay all light or all dark, and the map says on which side of the
  // pictures their nulls lie, and beyond which position at least.
  struct Case {
    const char* what;
    Source source;
    double from, to;  // the positions kept
    bool before;      // where the lost cells' nulls lie
  } cases[] = {
      {"the first pictures left out, a moving source", Source::Moving, 2.5, 10, true},
      {"the last pictures left out, a moving source", Source::Moving, -10, 2.5, false},
      {"the first pictures left out, a fixed source", Source::Fixed, 5, 20, true},
  };
  // A narrow slit on a fast mirror: its cells' light goes from dark to light close by their
  // nulls.
  MapConditions conditions = quick();
  conditions.sourceWidth = 0.05;
  conditions.knifeLateral = 0;  // the nulls where the target's offset is 0
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const MapMirror mirror = mapMirror(300, 4, c.source, {});
    MapRun run = runMap(mirror, conditions, 7);
    EXPECT_TRUE(run.map.unreached.empty());  // every null in the series' reach
    double first = 1e9, last = -1e9;
    for (MapSeries& series : run.request.series) {
      MapSeries kept = series;
      kept.positions.clear();
      kept.pictures.clear();
      for (std::size_t k = 0; k < series.positions.size(); ++k) {
        if (series.positions[k] < c.from || series.positions[k] > c.to) continue;
        kept.positions.push_back(series.positions[k]);
        kept.pictures.push_back(series.pictures[k]);
        first = std::min(first, series.positions[k]);
        last = std::max(last, series.positions[k]);
      }
      series = kept;
    }
    const SurfaceMap map = mapSurface(run.request);
    const CellGrid& grid = *run.grid;
    const int N = grid.across();
    // The cells lost, and the farthest and nearest of their nulls (the target's, exact for
    // a perfect mirror) from the pictures.
    const Optics optics(mirror.truth.revolution, c.source);
    int lost = 0;
    double nearest = c.before ? -1e9 : 1e9;
    for (int k = 0; k < N * N; ++k) {
      if (!grid.inMap(k) || std::isfinite(map.heights[k])) continue;
      ++lost;
      const double r = std::hypot(grid.x(k % N), grid.x(k / N));
      const double null = optics.reading(std::max(0.0, r - 0.5), r + 0.5);
      nearest = c.before ? std::max(nearest, null) : std::min(nearest, null);
    }
    ASSERT_GT(lost, 0.05 * N * N);
    ASSERT_EQ(map.unreached.size(), 2u);  // one side, each knife
    for (const UnreachedCells& u : map.unreached) {
      SCOPED_TRACE(u.knifeDegrees);
      EXPECT_EQ(u.before, c.before);
      // Most lost cells lost for want of its null in this series too.
      EXPECT_GE(u.cells, 0.8 * lost);
      EXPECT_LE(u.cells, lost);
      // Beyond the pictures, and every lost cell's null beyond the position stated.
      if (c.before) {
        EXPECT_LT(u.position, first);
        EXPECT_GT(u.position, nearest);
      } else {
        EXPECT_GT(u.position, last);
        EXPECT_LT(u.position, nearest);
      }
    }
  }
}

TEST(SurfaceMap, NeedsBothOrientations) {
  const CellGrid grid(Disc{50, 50, 40}, 100, 0, 100, 100);
  MapRequest request;
  request.grid = &grid;
  request.radiusOfCurvature = 2000;
  request.series.push_back(MapSeries{0, {0, 1}, {}, {}});
  EXPECT_THROW(mapSurface(request), MapError);
}

}  // namespace
}  // namespace cuchilla::analysis

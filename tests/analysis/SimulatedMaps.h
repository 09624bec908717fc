// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Mirrors that are not surfaces of revolution, the two series of pictures of their test
// (the knife upright and turned) as MapSimulator draws them, and their map beside the
// truth, for the tests, the table and the benchmark of the surface map.
#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "SimulatedMirrors.h"
#include "analysis/Analysis.h"
#include "analysis/MapSimulator.h"
#include "analysis/SurfaceMap.h"
#include "analysis/Zernike.h"
#include "images/Images.h"

namespace cuchilla::analysis {

struct MapMirror {
  double diameter = 200, R = 2000;
  Source source = Source::Moving;
  double innerEdge = 0;
  Surface3D truth;  // the target conic (truth.revolution's R and K) plus the errors
};

struct MapConditions {
  double noise = 4;
  double gradient = 0.2;
  int jpegQuality = 85;  // 0: the rasters as drawn
  double discDiameter = 800;
  double step = 0.1;  // between pictures
  double sourceWidth = 0.15;
  double knifeLateral = 0.02;  // the knife edge's offset e, the same for both series
  int cells = 0;
  int zones = 0;  // with zones of equal area: the upright pictures' zone readings too
};

struct MapRun {
  SurfaceMap map;
  std::vector<double> truth;  // the true heights on the map's cells, Z1-Z4 removed
  std::vector<double> truthZernike;
  double differenceRms = 0;  // of the surface, map - truth, in the test's unit
  Zones zones;
  std::vector<double> readings;  // found in the upright pictures (docs/photos.md)
  std::shared_ptr<const CellGrid> grid;
  MapRequest request;  // on *grid
};

// A mirror of the given size and focal ratio with the given Zernike terms (surface nm).
inline MapMirror mapMirror(double diameter, double focalRatio, Source source,
                           std::vector<std::pair<int, double>> terms) {
  MapMirror m;
  m.diameter = diameter;
  m.R = 2 * focalRatio * diameter;
  m.source = source;
  m.truth.revolution = Surface{m.R, -1, {}, {}};
  m.truth.apertureRadius = diameter / 2;
  for (const auto& [noll, nm] : terms) m.truth.zernike.push_back({noll, nm * 1e-6});
  return m;
}

// A random mirror of the table: 150 to 400 mm at f/3.5 to f/8, either source, astigmatism
// of 20 to 200 nm wavefront P-V (or from `least` to `most`) at any axis, coma, trefoil and
// some spherical; half of them
// with zonal errors (two smooth bumps of up to 30 nm), half with a turned edge (the glass
// falling by up to 40 nm over the outer tenth of the radius).
inline MapMirror randomMapMirror(std::mt19937& rng, double least = 20, double most = 200) {
  std::uniform_real_distribution<double> u(0, 1);
  const double diameter = 150 + 250 * u(rng);
  const double focalRatio = 3.5 + 4.5 * u(rng);
  const Source source = u(rng) < 0.5 ? Source::Moving : Source::Fixed;
  const double astigmatism = least + (most - least) * u(rng), axis = M_PI * u(rng);
  const double c = astigmatism / (4 * std::sqrt(6.0));
  const auto signedUpTo = [&](double most) { return most * (2 * u(rng) - 1); };
  MapMirror m = mapMirror(diameter, focalRatio, source,
                          {{5, c * std::sin(2 * axis)},
                           {6, c * std::cos(2 * axis)},
                           {7, signedUpTo(15)},
                           {8, signedUpTo(15)},
                           {9, signedUpTo(10)},
                           {10, signedUpTo(10)},
                           {11, signedUpTo(10)}});
  const double rim = diameter / 2;
  const bool zonal = u(rng) < 0.5, turned = u(rng) < 0.5;
  const double c1 = rim * u(rng), c2 = rim * u(rng);
  const double h1 = signedUpTo(30e-6), h2 = signedUpTo(30e-6);
  const double w1 = rim * (0.1 + 0.2 * u(rng)), w2 = rim * (0.1 + 0.2 * u(rng));
  const double drop = 40e-6 * u(rng);
  if (zonal || turned) {
    for (int i = 0; i <= 60; ++i) {
      const double r = rim * i / 60;
      double h = 0;
      if (zonal)
        h +=
            h1 * std::exp(-std::pow((r - c1) / w1, 2)) + h2 * std::exp(-std::pow((r - c2) / w2, 2));
      if (turned && r > 0.9 * rim) h -= drop * std::pow((r - 0.9 * rim) / (0.1 * rim), 2);
      m.truth.revolution.radii.push_back(r);
      m.truth.revolution.heights.push_back(h);
    }
  }
  return m;
}

// Both series: pictures every `step` from before the centre's null to past the rim's,
// with a reference; each reduced to its cells as it is drawn.
inline MapRun runMap(const MapMirror& m, const MapConditions& c, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  const Trace3D trace(m.truth, m.source);
  SeriesSetUp setUp = framedSetUp(c.discDiameter, m.diameter / 2, rng);
  setUp.sourceWidth = c.sourceWidth;
  setUp.knifeLateral = c.knifeLateral;
  setUp.gradient = c.gradient;
  setUp.gradientAngle = 2 * M_PI * u(rng);
  setUp.noise = c.noise;
  Scene scene = sceneOf(setUp);
  scene.seed = static_cast<std::uint32_t>(rng());
  const MapSimulator simulator(trace, scene);
  const auto finish = [&](Raster r) { return jpegFinished(std::move(r), c.jpegQuality); };
  unsigned number = 0;
  const Raster reference = finish(simulator.picture(0, 0, true, number++));
  const Disc disc = findDisc(reference);
  MapRun run;
  run.grid = std::make_shared<const CellGrid>(disc, m.diameter / 2, m.innerEdge, scene.width,
                                              scene.height, c.cells);
  const CellGrid& grid = *run.grid;
  const CellGrid::Light referenceLight = grid.measure(reference);
  // The nulls of the surface's symmetric part from its centre to its rim, every zone's and
  // not only the centre's and the rim's: a hill or a hole at the centre moves the centre's
  // null past those of the zones about it.
  const Optics conic(m.truth.revolution, m.source);
  const double rim = m.diameter / 2;
  const double centre = conic.reading(0, 0.02 * rim), edge = conic.reading(0.97 * rim, rim);
  double first = std::min(centre, edge), last = std::max(centre, edge);
  for (int k = 0; k < 20; ++k) {
    const double null = conic.reading(0.05 * k * rim, 0.05 * (k + 1) * rim);
    first = std::min(first, null), last = std::max(last, null);
  }
  first -= 0.5, last += 0.5;
  MapRequest request;
  request.grid = &grid;
  request.radiusOfCurvature = m.R;
  request.conic = m.truth.revolution.conic;
  request.source = m.source;
  std::vector<Raster> upright;
  for (double knife : {0.0, 90.0}) {
    MapSeries series;
    series.knifeDegrees = knife;
    series.reference = referenceLight;
    for (double p : positionsEvery(first, last, c.step)) {
      series.positions.push_back(p);
      Raster picture = finish(simulator.picture(p, knife, false, number++));
      series.pictures.push_back(grid.measure(picture));
      if (knife == 0 && c.zones > 0) upright.push_back(std::move(picture));
    }
    request.series.push_back(std::move(series));
  }
  if (c.zones > 0) {
    AnalysisRequest zonal;
    for (int i = 1; i <= c.zones; ++i)
      run.zones.edges.push_back(rim * std::sqrt(double(i) / c.zones));
    zonal.zones = run.zones;
    zonal.mirrorRadius = rim;
    zonal.reference = &reference;
    for (std::size_t k = 0; k < upright.size(); ++k)
      zonal.pictures.push_back({&upright[k], request.series[0].positions[k]});
    // The zones' own analysis may want pictures the map does not (docs/photos.md), and
    // refuse the series or some of its zones: then there are no readings.
    try {
      for (const ZoneReading& z : analyse(zonal).zones) run.readings.push_back(z.reading);
    } catch (const AnalysisError&) {
      run.readings.clear();
    }
    if (run.readings.size() != run.zones.edges.size()) run.readings.clear();
  }
  run.map = mapSurface(request);
  run.request = request;
  // The truth on the same cells, less the target conic, piston, tilt and focus.
  const Trace3D target(Surface3D{Surface{m.R, m.truth.revolution.conic, {}, {}}, 0, {}}, m.source);
  const int N = grid.across();
  run.truth.assign(N * N, std::nan(""));
  for (int k = 0; k < N * N; ++k) {
    if (!std::isfinite(run.map.heights[k])) continue;
    const double x = grid.x(k % N), y = grid.x(k / N);
    run.truth[k] = trace.at(x, y).z - target.at(x, y).z;
  }
  run.truthZernike = zernikeFit(grid, run.truth);
  double sum = 0, sum2 = 0;
  int count = 0;
  for (int k = 0; k < N * N; ++k) {
    if (!std::isfinite(run.truth[k])) continue;
    for (int t = 1; t <= 4; ++t)
      run.truth[k] -=
          run.truthZernike[t] * zernike(t, grid.x(k % N) / rim, grid.x(k / N) / rim).value;
    const double d = run.map.heights[k] - run.truth[k];
    sum += d;
    sum2 += d * d;
    ++count;
  }
  run.differenceRms = std::sqrt(sum2 / count - (sum / count) * (sum / count));
  return run;
}

}  // namespace cuchilla::analysis

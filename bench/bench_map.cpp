// SPDX-License-Identifier: GPL-3.0-or-later
// The surface map of two series of 26 pictures of 12 megapixels (4000 x 3000, the disc 2400
// pixels across; a 300 mm f/5 mirror with astigmatism and coma, a moving source, pictures
// every 0.3 mm, noise, uneven light, JPEG quality 85), on one core: the whole map from the
// JPEG files' bytes (each decoded and reduced to its cells as it comes), a picture reduced
// to its cells, and the map from the cells' light alone.
#include <benchmark/benchmark.h>

#include "SimulatedMirrors.h"
#include "analysis/Analysis.h"
#include "analysis/MapSimulator.h"
#include "analysis/SurfaceMap.h"
#include "images/Images.h"

namespace {

using namespace cuchilla::analysis;

SeriesSetUp mapSetUp() {
  SeriesSetUp s = twelveMegapixelSetUp();
  s.sourceWidth = 0.15;
  s.knifeLateral = 0.02;
  return s;
}

struct Series {
  Scene scene = sceneOf(mapSetUp());
  std::vector<std::vector<std::uint8_t>> jpeg[2];  // the knife at 0 and at 90
  std::vector<double> positions;
  std::vector<std::uint8_t> reference;
  Series() {
    const Trace3D trace(
        Surface3D{Surface{3000, -1, {}, {}}, 150, {{5, 20e-6}, {6, -10e-6}, {8, 8e-6}}},
        Source::Moving);
    const MapSimulator simulator(trace, scene);
    unsigned number = 0;
    reference = cuchilla::images::encodeJpeg(simulator.picture(0, 0, true, number++), 85);
    for (int k = 0; k < 26; ++k) positions.push_back(-0.3 + 0.3 * k);
    for (int knife = 0; knife < 2; ++knife)
      for (double p : positions)
        jpeg[knife].push_back(
            cuchilla::images::encodeJpeg(simulator.picture(p, 90.0 * knife, false, number++), 85));
  }
};

const Series& series() {
  static const Series s;
  return s;
}

MapRequest requestFor(const CellGrid& grid, const CellGrid::Light& reference) {
  MapRequest request;
  request.grid = &grid;
  request.radiusOfCurvature = 3000;
  request.conic = -1;
  for (int knife = 0; knife < 2; ++knife) {
    MapSeries s;
    s.knifeDegrees = 90.0 * knife;
    s.reference = reference;
    request.series.push_back(s);
  }
  return request;
}

void BM_MapTwoSeriesOf26Pictures12MP(benchmark::State& state) {
  const Series& s = series();
  for (auto _ : state) {
    const Raster reference = cuchilla::images::decodeImage(s.reference, "reference");
    const Disc disc = findDisc(reference);
    const CellGrid grid(disc, 150, 0, reference.width, reference.height);
    MapRequest request = requestFor(grid, grid.measure(reference));
    for (int knife = 0; knife < 2; ++knife) {
      for (std::size_t k = 0; k < s.positions.size(); ++k) {
        request.series[knife].positions.push_back(s.positions[k]);
        request.series[knife].pictures.push_back(
            grid.measure(cuchilla::images::decodeImage(s.jpeg[knife][k], "picture")));
      }
    }
    benchmark::DoNotOptimize(mapSurface(request));
  }
}
BENCHMARK(BM_MapTwoSeriesOf26Pictures12MP)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ReducePictureToCells12MP(benchmark::State& state) {
  const Series& s = series();
  const Raster picture = cuchilla::images::decodeImage(s.jpeg[0][10], "picture");
  const CellGrid grid(s.scene.disc, 150, 0, picture.width, picture.height);
  for (auto _ : state) benchmark::DoNotOptimize(grid.measure(picture));
}
BENCHMARK(BM_ReducePictureToCells12MP)->Unit(benchmark::kMillisecond);

void BM_MapFromCells(benchmark::State& state) {
  const Series& s = series();
  const Raster reference = cuchilla::images::decodeImage(s.reference, "reference");
  const CellGrid grid(s.scene.disc, 150, 0, reference.width, reference.height);
  MapRequest request = requestFor(grid, grid.measure(reference));
  for (int knife = 0; knife < 2; ++knife)
    for (std::size_t k = 0; k < s.positions.size(); ++k) {
      request.series[knife].positions.push_back(s.positions[k]);
      request.series[knife].pictures.push_back(
          grid.measure(cuchilla::images::decodeImage(s.jpeg[knife][k], "picture")));
    }
  for (auto _ : state) benchmark::DoNotOptimize(mapSurface(request));
}
BENCHMARK(BM_MapFromCells)->Unit(benchmark::kMillisecond);

}  // namespace

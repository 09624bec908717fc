// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis of a 12-megapixel picture (4000 x 3000, the disc 2400 pixels across, eight
// zones): one picture's balances on the windows' map (with a ghost taken out too), the map
// built for a disc, the disc found in a reference, a ghost looked for beside it, the three for a
// first picture; and the decoding of such a picture from JPEG.
#include <benchmark/benchmark.h>

#include "SimulatedMirrors.h"
#include "analysis/Analysis.h"
#include "analysis/Simulator.h"
#include "images/Images.h"

namespace {

using namespace cuchilla::analysis;

struct Twelve {
  Optics optics{Surface{2400, -1, {}, {}}, Source::Moving};
  Zones zones{0, {53, 75, 92, 106, 118, 130, 140, 150}};
  Scene scene = sceneOf(twelveMegapixelSetUp());
  Raster picture, reference;
  Twelve() {
    picture = simulate(optics, scene, 1.5);
    reference = simulate(optics, scene, 0, true);
  }
};

const Twelve& twelve() {
  static const Twelve t;
  return t;
}

void BM_MeasurePicture12MP(benchmark::State& state) {
  const Twelve& t = twelve();
  const Measurer m(t.zones, 150, t.scene.disc, 4000, 3000, &t.reference, 0.5235987755982988);
  for (auto _ : state) benchmark::DoNotOptimize(m.measure(t.picture));
}
BENCHMARK(BM_MeasurePicture12MP)->Unit(benchmark::kMillisecond);

// The same with a ghost taken out of its light (each pixel's light displaced twice).
void BM_MeasurePictureWithGhost12MP(benchmark::State& state) {
  const Twelve& t = twelve();
  const Measurer m(t.zones, 150, t.scene.disc, 4000, 3000, &t.reference, 0.5235987755982988, 1, {},
                   Ghost{144, 96, 0.05});
  for (auto _ : state) benchmark::DoNotOptimize(m.measure(t.picture));
}
BENCHMARK(BM_MeasurePictureWithGhost12MP)->Unit(benchmark::kMillisecond);

// The search for a ghost beside the disc in the reference (none there: the whole search).
void BM_FindGhost12MP(benchmark::State& state) {
  const Twelve& t = twelve();
  const Disc disc = findDisc(t.reference);
  const LightTable light = lightTable({});
  for (auto _ : state) benchmark::DoNotOptimize(findGhost(t.reference, light, disc));
}
BENCHMARK(BM_FindGhost12MP)->Unit(benchmark::kMillisecond);

void BM_BuildWindows12MP(benchmark::State& state) {
  const Twelve& t = twelve();
  for (auto _ : state) {
    const Measurer m(t.zones, 150, t.scene.disc, 4000, 3000, &t.reference, 0.5235987755982988);
    benchmark::DoNotOptimize(&m);
  }
}
BENCHMARK(BM_BuildWindows12MP)->Unit(benchmark::kMillisecond);

void BM_FindDisc12MP(benchmark::State& state) {
  const Twelve& t = twelve();
  for (auto _ : state) benchmark::DoNotOptimize(findDisc(t.reference));
}
BENCHMARK(BM_FindDisc12MP)->Unit(benchmark::kMillisecond);

// All of it for one picture: the disc found in the reference, the map built, the picture
// measured.
void BM_FirstPicture12MP(benchmark::State& state) {
  const Twelve& t = twelve();
  for (auto _ : state) {
    const Disc disc = findDisc(t.reference);
    const Measurer m(t.zones, 150, disc, 4000, 3000, &t.reference, 0.5235987755982988);
    benchmark::DoNotOptimize(m.measure(t.picture));
  }
}
BENCHMARK(BM_FirstPicture12MP)->Unit(benchmark::kMillisecond);

void BM_DecodeJpeg12MP(benchmark::State& state) {
  const std::vector<std::uint8_t> jpeg = cuchilla::images::encodeJpeg(twelve().picture, 85);
  for (auto _ : state) benchmark::DoNotOptimize(cuchilla::images::decodeImage(jpeg, "p.jpg"));
}
BENCHMARK(BM_DecodeJpeg12MP)->Unit(benchmark::kMillisecond);

// A colour JPEG as the analysis reads it: its luminance alone.
void BM_DecodeColourJpegAsGrey12MP(benchmark::State& state) {
  const Raster& grey = twelve().picture;
  Raster colour(grey.width, grey.height, 3);
  for (std::size_t i = 0; i < grey.samples.size(); ++i) {
    colour.samples[3 * i] = colour.samples[3 * i + 1] = colour.samples[3 * i + 2] = grey.samples[i];
  }
  const std::vector<std::uint8_t> jpeg = cuchilla::images::encodeJpeg(colour, 85);
  for (auto _ : state) {
    benchmark::DoNotOptimize(cuchilla::images::decodeImage(jpeg, "p.jpg", true));
  }
}
BENCHMARK(BM_DecodeColourJpegAsGrey12MP)->Unit(benchmark::kMillisecond);

}  // namespace

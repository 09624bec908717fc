// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of one reduction of a 10-zone test: a 300 mm f/5 paraboloid with readings
// near the theoretical ones.
#include <benchmark/benchmark.h>

#include <cmath>

#include "reduction/Reduction.h"

namespace {

cuchilla::FoucaultTest tenZoneTest() {
  using namespace cuchilla;
  FoucaultTest test;
  test.setup.focalLength = 1500;
  test.setup.conicConstant = -1;
  test.setup.zoneCount = 10;
  test.wavesPerMm = 1785.714f;
  test.yMagnification = 10;
  constexpr float kRadiusOfCurvature = 3000;
  float inner = 0;
  for (int i = 1; i <= 10; ++i) {
    const float outer = 150.0f * std::sqrt(i / 10.0f);  // rings of equal area
    const float mean = (inner + outer) / 2;
    test.zones(i, OuterRadius) = outer;
    test.zones(i, ObservedReading) =
        mean * mean / (2 * kRadiusOfCurvature) + 0.02f * std::sin(static_cast<float>(i));
    inner = outer;
  }
  return test;
}

void reduceTenZones(benchmark::State& state) {
  cuchilla::FoucaultTest test = tenZoneTest();
  // Every run reads only the entered columns, so the same test can be reduced again.
  for (auto _ : state) {
    cuchilla::reduce(test);
    benchmark::DoNotOptimize(test);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(reduceTenZones);

}  // namespace

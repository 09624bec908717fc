// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion of a full 640 x 480 graphics frame to 8-bit RGB, as every snapshot and
// every window update does it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/Framebuffer.h"

namespace cuchilla {
namespace {

void BM_ToRgbGraphicsFrame(benchmark::State& state) {
  Framebuffer frame;
  frame.reset(ScreenMode::Graphics);
  // Every attribute in use, in runs of uneven length, so no color is favoured.
  for (int y = 0; y < frame.height(); ++y) {
    for (int x = 0; x < frame.width(); ++x) {
      frame.setPixel(x, y, static_cast<std::uint8_t>((x / 7 + y / 3) & 15));
    }
  }
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(frame.width()) * frame.height() * 3);
  for (auto _ : state) {
    toRgb(frame, rgb.data());
    benchmark::DoNotOptimize(rgb.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * frame.width() * frame.height());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(rgb.size()));
}
BENCHMARK(BM_ToRgbGraphicsFrame);

}  // namespace
}  // namespace cuchilla

// Printing a screenful of text on the graphics screen: 30 rows of 80 characters, each
// drawn as a glyph into its 8 x 16 cell and recorded in the text grid.
#include <benchmark/benchmark.h>

#include <string>

#include "display/TextConsole.h"
#include "platform/NullDevice.h"

namespace {

using namespace cuchilla;

void BM_ScreenfulOfText(benchmark::State& state) {
  NullDevice device;
  Framebuffer frame;
  TextConsole console(frame, device);
  console.setScreenMode(ScreenMode::Graphics);
  const std::string line =
      "        El mismo da la precisión del espejo por Lambda = 5600 Å,      ...";
  for (auto _ : state) {
    for (int row = 1; row <= 30; ++row) {
      console.locate(row, 1);
      console.printText(line);
    }
    benchmark::DoNotOptimize(frame.pixels().data());
  }
  state.SetItemsProcessed(state.iterations() * 30 * 80);
}
BENCHMARK(BM_ScreenfulOfText);

}  // namespace

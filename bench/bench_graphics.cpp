// The cost of the flood fill on a whole screen: a cleared graphics screen painted from
// its center, every one of the 640 x 480 pixels visited once.
#include <benchmark/benchmark.h>

#include <optional>

#include "display/GraphicsScreen.h"
#include "display/TextConsole.h"
#include "platform/Framebuffer.h"
#include "platform/NullDevice.h"

namespace {

using namespace cuchilla;

struct Screen {
  Framebuffer frame;
  NullDevice device;
  TextConsole console{frame, device};
  GraphicsScreen graphics{frame, console};
  Screen() { console.setScreenMode(ScreenMode::Graphics); }
};

void fullScreenPaint(benchmark::State& state) {
  Screen s;
  for (auto _ : state) {
    s.console.clearScreen();
    s.graphics.paint({320, 240}, 12, 15);
    benchmark::DoNotOptimize(s.frame.pixels().data());
  }
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(fullScreenPaint);

void fullScreenPaintTile(benchmark::State& state) {
  Screen s;
  const Tile lightChecker{85, 85, 85, 0, 170, 170, 170, 0};
  for (auto _ : state) {
    s.console.clearScreen();
    s.graphics.paintTile({320, 240}, lightChecker, 15);
    benchmark::DoNotOptimize(s.frame.pixels().data());
  }
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(fullScreenPaintTile);

}  // namespace

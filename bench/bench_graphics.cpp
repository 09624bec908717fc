// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of the flood fill on a whole screen (a cleared graphics screen painted from
// its center, every one of the 640 x 480 pixels visited once), and of the title picture's
// eight arcs and a window's ellipse.
#include <benchmark/benchmark.h>

#include <optional>

#include "BenchScreen.h"

namespace {

using namespace cuchilla;

struct Screen : bench::Screen {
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

void arcs(benchmark::State& state) {
  Screen s;
  const WorldPoint center{320, 200};
  for (auto _ : state) {
    s.graphics.resetWindow();
    s.graphics.drawArc(center, 150, 8, 0, 0.34f);
    s.graphics.drawArc(center, 150, 15, 0.34f, 0);
    s.graphics.drawArc(center, 130, 15, 2.75f, 3.53f);
    s.graphics.drawArc(center, 130, 15, 5.89f, 0.39f);
    s.graphics.drawArc(center, 100, 15, 2.62f, 3.66f);
    s.graphics.drawArc(center, 100, 15, 5.76f, 0.52f);
    s.graphics.drawArc(center, 60, 15, 2.17f, 4.1f);
    s.graphics.drawArc(center, 60, 15, 5.29f, 0.94f);
    s.graphics.setWindow(0, -50, 640, 430, true);
    s.graphics.drawEllipse({320, 200}, 150, 15, 0.5f);
    benchmark::DoNotOptimize(s.frame.pixels().data());
  }
}
BENCHMARK(arcs);

}  // namespace

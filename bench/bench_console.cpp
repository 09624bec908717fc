// SPDX-License-Identifier: GPL-3.0-or-later
// The text side of the console: a screenful of text on the graphics screen (each character
// drawn as a glyph into its 8 x 16 cell and recorded in the text grid), a text screen
// printed and cleared as the menus do it, and the number texts of printNumber and
// printUsing.
#include <benchmark/benchmark.h>

#include <string>

#include "display/NumberFormat.h"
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

// A menu screen: a few lines of text, then cleared for the next screen.
void BM_TextScreenPrintedAndCleared(benchmark::State& state) {
  NullDevice device;
  Framebuffer frame;
  TextConsole console(frame, device);
  for (auto _ : state) {
    for (int row = 3; row <= 12; ++row) {
      console.locate(row, 10);
      console.printText("   Diámetro del Espejo ......   150");
    }
    console.clearScreen();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TextScreenPrintedAndCleared);

// Values as the results table and the menus show them, short and long expansions alike.
const float kValues[] = {150,    1200,     -1,    0.5f,  1785.714f, -0.0002137f, 0.1f,    2.5e-8f,
                         1.0e7f, 3.14159f, 44.0f, 76.5f, 1e-40f,    -3e38f,      0.0123f, -17.25f};

void BM_FormatNumber(benchmark::State& state) {
  std::string text;
  for (auto _ : state) {
    for (const float value : kValues) {
      text.clear();
      appendNumber(text, value);
      benchmark::DoNotOptimize(text.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * std::size(kValues));
}
BENCHMARK(BM_FormatNumber);

void BM_FormatUsing(benchmark::State& state) {
  std::string text;
  for (auto _ : state) {
    for (const float value : kValues) {
      text.clear();
      appendUsing(text, "   Radio de zona ....... ###.###", value);
      benchmark::DoNotOptimize(text.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * std::size(kValues));
}
BENCHMARK(BM_FormatUsing);

}  // namespace

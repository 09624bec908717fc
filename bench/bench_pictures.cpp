// SPDX-License-Identifier: GPL-3.0-or-later
// The costs of a scripted session that the screen's contents decide: drawing the title
// picture (stripes, eight arcs, ten lines, seven fills and the capture), the setup picture
// (an ellipse, an arc, lines and two tiled fills), the readings picture (the captured
// picture put back), and one snapshot of
// the readings screen (the picture in its greys and browns, prompts over it) as the
// headless device saves it, a 640 x 480 PNG and the text grid, and that PNG alone in memory
// with each of its compressors.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "BenchScreen.h"
#include "display/Artwork.h"
#include "platform/snapshot/Png.h"
#include "platform/snapshot/Snapshot.h"

namespace {

using namespace cuchilla;

// The screen, and the title picture's capture and tile, which the later pictures reuse.
struct Screen : bench::Screen {
  ImageBuffer titleImage;
  Tile lightCheckerTile;
};

void titlePicture(benchmark::State& state) {
  Screen s;
  for (auto _ : state) {
    drawTitleArtwork(s.console, s.graphics, s.titleImage, s.lightCheckerTile);
    benchmark::DoNotOptimize(s.titleImage.data());
  }
}
BENCHMARK(titlePicture);

void setupPicture(benchmark::State& state) {
  Screen s;
  drawTitleArtwork(s.console, s.graphics, s.titleImage, s.lightCheckerTile);
  for (auto _ : state) {
    drawSetupArtwork(s.console, s.graphics, s.lightCheckerTile);
    benchmark::DoNotOptimize(s.frame.pixels().data());
  }
}
BENCHMARK(setupPicture);

void readingsPicture(benchmark::State& state) {
  Screen s;
  drawTitleArtwork(s.console, s.graphics, s.titleImage, s.lightCheckerTile);
  s.console.setScreenMode(ScreenMode::Graphics);
  for (auto _ : state) {
    drawReadingsArtwork(s.console, s.graphics, s.titleImage);
    benchmark::DoNotOptimize(s.frame.pixels().data());
  }
}
BENCHMARK(readingsPicture);

// The readings screen of the title picture, with prompts over it.
struct ReadingsScreen : Screen {
  ReadingsScreen() {
    drawTitleArtwork(console, graphics, titleImage, lightCheckerTile);
    console.setScreenMode(ScreenMode::Graphics);
    drawReadingsArtwork(console, graphics, titleImage);
    for (int row = 1; row <= 29; row += 2) {
      console.locate(row, 1);
      console.printText("Lectura de la zona 1 (mm)? 1.2", true);
    }
  }
};

// Saving it as a script's {snap NAME} of a new name does: the two files are removed between
// iterations, outside the time, as a name written over costs the file system more (it
// writes the replaced file out at once).
void readingsSnapshot(benchmark::State& state) {
  ReadingsScreen s;
  const auto dir =
      std::filesystem::temp_directory_path() / ("cuchilla-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  for (auto _ : state) {
    saveSnapshot(s.frame, dir, "readings");
    state.PauseTiming();
    std::filesystem::remove(dir / "readings.png");
    std::filesystem::remove(dir / "readings.txt");
    state.ResumeTiming();
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(readingsSnapshot)->Unit(benchmark::kMillisecond);

// The PNG alone, in memory, with each compressor: state.range(0) 0 the fastest (igzip where
// it loads), 1 zlib.
void readingsPng(benchmark::State& state) {
  ReadingsScreen s;
  const Deflater deflater = state.range(0) == 0 ? Deflater::Fastest : Deflater::Zlib;
  const RgbConverter rgb(s.frame.palette);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string png = encodePng(
        s.frame.width(), s.frame.height(),
        [&](int y, std::uint8_t* row) { rgb.row(s.frame, y, row); }, deflater);
    bytes = png.size();
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["file_bytes"] = static_cast<double>(bytes);
  state.SetLabel(deflater == Deflater::Zlib     ? "zlib"
                 : ZlibStream::igzipAvailable() ? "igzip"
                                                : "zlib");
}
BENCHMARK(readingsPng)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

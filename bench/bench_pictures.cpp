// The costs of a scripted session that the screen's contents decide: drawing the title
// picture (stripes, eight arcs, ten lines, seven fills and the capture), the setup picture
// (an ellipse, an arc, lines and two tiled fills), the readings picture (the captured
// picture put back), and one snapshot of
// the readings screen (the picture in its greys and browns, prompts over it) as the
// headless device saves it, a 640 x 480 PNG and the text grid.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "display/Artwork.h"
#include "display/GraphicsScreen.h"
#include "display/TextConsole.h"
#include "platform/Framebuffer.h"
#include "platform/NullDevice.h"
#include "platform/snapshot/Snapshot.h"

namespace {

using namespace cuchilla;

struct Screen {
  Framebuffer frame;
  NullDevice device;
  TextConsole console{frame, device};
  GraphicsScreen graphics{frame, console};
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

void readingsSnapshot(benchmark::State& state) {
  Screen s;
  drawTitleArtwork(s.console, s.graphics, s.titleImage, s.lightCheckerTile);
  s.console.setScreenMode(ScreenMode::Graphics);
  drawReadingsArtwork(s.console, s.graphics, s.titleImage);
  for (int row = 1; row <= 29; row += 2) {
    s.console.locate(row, 1);
    s.console.printText("Lectura de la zona 1 (mm)? 1.2", true);
  }
  const auto dir =
      std::filesystem::temp_directory_path() / ("cuchilla-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  for (auto _ : state) saveSnapshot(s.frame, dir, "readings");
  std::filesystem::remove_all(dir);
}
BENCHMARK(readingsSnapshot)->Unit(benchmark::kMillisecond);

}  // namespace

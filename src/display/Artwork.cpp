// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/Artwork.h"

#include <cmath>

namespace cuchilla {

namespace {

constexpr float kTwoPi = 6.2831853f;

// The window of the setup and readings pictures: screen-oriented, x 0..640, y -50..430.
void setPictureWindow(GraphicsScreen& graphics) {
  graphics.setWindow(0, 430, 640, -50, true);
}

// A palette value from one grey level: the same component for red, green and blue.
long grey(long level) {
  return level + 256 * level + 65536 * level;
}

}  // namespace

void drawTitleArtwork(TextConsole& console, GraphicsScreen& graphics, ImageBuffer& titleImage,
                      Tile& lightCheckerTile) {
  lightCheckerTile = {85, 85, 85, 0, 170, 170, 170, 0};
  console.setScreenMode(ScreenMode::Graphics);

  // Every attribute is black before anything is drawn in it, so nothing shows.
  graphics.setPalette(15, 0);
  graphics.setPalette(13, 0);
  for (int k = 1; k <= 12; ++k) {
    graphics.setPalette(k, 0);
    graphics.drawLine({4.0f * k + 267, 150}, {4.0f * k + 271, 250}, k, LineKind::FilledBox);
  }

  const WorldPoint center{320, 200};
  graphics.drawArc(center, 150, 8, 0, 0.34f);
  graphics.drawArc(center, 150, -1, 0.34f, 0);
  graphics.drawArc(center, 130, -1, 2.75f, 3.53f);
  graphics.drawArc(center, 130, -1, 5.89f, 0.39f);
  graphics.drawArc(center, 100, -1, 2.62f, 3.66f);
  graphics.drawArc(center, 100, -1, 5.76f, 0.52f);
  graphics.drawArc(center, 60, -1, 2.17f, 4.1f);
  graphics.drawArc(center, 60, -1, 5.29f, 0.94f);

  static constexpr WorldPoint kLines[][2] = {{{180, 250}, {200, 250}}, {{460, 150}, {440, 150}},
                                             {{200, 150}, {233, 150}}, {{440, 250}, {407, 250}},
                                             {{233, 250}, {287, 250}}, {{407, 150}, {353, 150}},
                                             {{170, 200}, {260, 200}}, {{470, 200}, {380, 200}},
                                             {{260, 200}, {353, 250}}, {{287, 150}, {380, 200}}};
  for (const auto& line : kLines) graphics.drawLine(line[0], line[1]);

  graphics.paint({320, 100}, 13, 15);
  graphics.paint({320, 300}, 13, 15);
  graphics.paint({180, 210}, 12, 15);
  graphics.paint({210, 190}, 6, 15);
  graphics.paint({400, 190}, 12, 15);
  graphics.paint({420, 210}, 6, 15);

  // The vertical line bounds the last fill, then takes the fill's color.
  graphics.drawLine({320, 233}, {320, 168});
  graphics.paint({370, 210}, 12, 15);
  graphics.drawLine({320, 233}, {320, 168}, 12);

  titleImage = graphics.getImage({170, 50}, {470, 350});
  console.setScreenMode(ScreenMode::Text);
}

void drawSetupArtwork(TextConsole& console, GraphicsScreen& graphics,
                      const Tile& lightCheckerTile) {
  console.setScreenMode(ScreenMode::Graphics);
  console.clearScreen();
  console.setColor(15);
  setPictureWindow(graphics);

  graphics.drawEllipse({320, 200}, 150, -1, 0.5f);              // the face
  graphics.drawArc({320, 230}, 150, -1, 3.141f, kTwoPi, 0.5f);  // the rim's bottom edge
  graphics.drawLine({169, 200}, {169, 230});                    // the rim's sides
  graphics.drawLine({470, 200}, {470, 230});

  const Tile darkCheckerTile = {0, 0, 0, 170, 0, 0, 0, 85};
  graphics.paintTile({320, 200}, darkCheckerTile, 15);
  graphics.paintTile({320, 280}, lightCheckerTile, 15);
  graphics.drawLine({170, 200}, {469, 200}, 14);
  console.setColor(7);
}

void drawReadingsArtwork(TextConsole& console, GraphicsScreen& graphics,
                         const ImageBuffer& titleImage) {
  setPictureWindow(graphics);
  console.setColor(15);

  // Attribute 1 gets floor(2.52); attribute 2v, v = 1, 1.5, ..., 6, gets floor(v * 8.4)
  // with 8.4 as a single-precision constant, which gives 20 and 41 for v = 2.5 and 5.
  graphics.setPalette(1, grey(static_cast<long>(std::floor(2.52f))));
  graphics.setPalette(13, 18 + 256 * 9);
  for (int attribute = 2; attribute <= 12; ++attribute) {
    const Extended v = attribute / 2.0L;
    graphics.setPalette(attribute, grey(static_cast<long>(std::floor(v * 8.4f))));
  }

  graphics.putImage({170, 0}, titleImage);
  console.setColor(9);
}

}  // namespace cuchilla

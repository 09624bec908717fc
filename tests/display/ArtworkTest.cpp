// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "display/Artwork.h"
#include "support/Harness.h"

namespace cuchilla {
namespace {

using testing::Harness;

class Pictures : public ::testing::Test {
 protected:
  Harness h{""};
  void SetUp() override { h.withTitlePicture(); }
};

TEST_F(Pictures, TitlePictureIsCapturedInBlackAndLeavesTheTextScreen) {
  EXPECT_EQ(h.test.titleImage.size(), 45756u);
  EXPECT_EQ(h.test.lightCheckerTile, (Tile{85, 85, 85, 0, 170, 170, 170, 0}));
  EXPECT_EQ(h.frame.mode(), ScreenMode::Text);
  EXPECT_EQ(h.frame.palette, standardPalette());
  for (std::uint8_t p : h.frame.pixels()) ASSERT_EQ(p, 0);
}

TEST_F(Pictures, SetupPictureHasADarkCheckeredFaceAndALightCheckeredRim) {
  drawSetupArtwork(h.console, h.graphics, h.test.lightCheckerTile);
  EXPECT_EQ(h.frame.mode(), ScreenMode::Graphics);
  EXPECT_EQ(h.console.color(), 7);
  // Face: attribute 8 where x + y is even, 0 elsewhere.
  for (int x = 250; x < 260; ++x) {
    EXPECT_EQ(h.frame.pixel(x, 230), (x + 230) % 2 == 0 ? 8 : 0) << x;
    EXPECT_EQ(h.frame.pixel(x, 265), (x + 265) % 2 == 0 ? 8 : 0) << x;
  }
  // Rim, below the face: attribute 7 where x + y is odd.
  for (int x = 316; x < 326; ++x) EXPECT_EQ(h.frame.pixel(x, 329), (x + 329) % 2 ? 7 : 0) << x;
  // The yellow line along the face, world y 200 on pixel row 249, from x 170 to 469.
  for (int x : {170, 320, 468}) EXPECT_EQ(h.frame.pixel(x, 249), 14) << x;
  // The outline in white: the face's top at pixel (320, 249 - 75).
  EXPECT_EQ(h.frame.pixel(320, 174), 15);
  // Outside the picture nothing is drawn.
  EXPECT_EQ(h.frame.pixel(100, 100), 0);
  EXPECT_EQ(h.frame.pixel(600, 400), 0);
}

TEST_F(Pictures, SetupPictureIsTheSameOnALaterVisit) {
  drawSetupArtwork(h.console, h.graphics, h.test.lightCheckerTile);
  const std::vector<std::uint8_t> first = h.frame.pixels();
  h.console.printText("texto encima");
  h.graphics.drawLine({0, 0}, {600, 400}, 12);
  drawSetupArtwork(h.console, h.graphics, h.test.lightCheckerTile);
  EXPECT_EQ(h.frame.pixels(), first);
}

TEST_F(Pictures, ReadingsPictureKeepsEveryCapturedAttributeAndOnlyRecolors) {
  h.console.setScreenMode(ScreenMode::Graphics);
  drawReadingsArtwork(h.console, h.graphics, h.test.titleImage);
  h.graphics.resetWindow();
  EXPECT_EQ(h.graphics.getImage({170, 50}, {470, 350}), h.test.titleImage);
  EXPECT_EQ(h.console.color(), 9);

  const int greys[] = {2, 8, 12, 16, 20, 25, 29, 33, 37, 41, 46, 50};
  for (int a = 1; a <= 12; ++a) {
    const Rgb6 grey{static_cast<std::uint8_t>(greys[a - 1]),
                    static_cast<std::uint8_t>(greys[a - 1]),
                    static_cast<std::uint8_t>(greys[a - 1])};
    EXPECT_EQ(h.frame.palette[a], grey) << a;
  }
  EXPECT_EQ(h.frame.palette[13], (Rgb6{18, 9, 0}));
  for (int a : {0, 14, 15}) EXPECT_EQ(h.frame.palette[a], standardPalette()[a]) << a;

  // The stripes, a ramp of attributes 1 to 12 from left to right.
  EXPECT_EQ(h.frame.pixel(272, 170), 1);
  EXPECT_EQ(h.frame.pixel(296, 170), 7);
  EXPECT_EQ(h.frame.pixel(318, 170), 12);
  // The outer circle: white (15), and attribute 8 from angle 0 to 0.34.
  EXPECT_EQ(h.frame.pixel(320, 50), 15);
  EXPECT_EQ(h.frame.pixel(470, 195), 8);
  // Nothing outside the square.
  EXPECT_EQ(h.frame.pixel(100, 100), 0);
}

// Each fill of the title picture stays in its own region: the arcs end where the short
// lines on y = 150 and y = 250 meet them, so no fill leaks into a neighbour.
TEST_F(Pictures, EveryRegionOfTheTitlePictureKeepsItsOwnColor) {
  h.console.setScreenMode(ScreenMode::Graphics);
  drawReadingsArtwork(h.console, h.graphics, h.test.titleImage);
  struct Region {
    int x, y, attribute;
  };
  const Region regions[] = {
      {320, 100, 13},  // above the picture's middle: dark brown like below
      {320, 300, 13},  // below
      {180, 170, 13},  // the outer ring's upper left, open to the region above
      {180, 210, 12},  // the outer ring's lower left
      {210, 190, 6},   // the next ring's upper left
      {400, 190, 12},  // the inner ring's upper right
      {370, 160, 12},  // the same, below the end of the small circle's right arc
      {420, 210, 6},   // the next ring's lower right
      {370, 210, 12},  // inside the small circle, right of the vertical line
      {460, 170, 0},   // the outer ring's upper right, never filled
  };
  for (const Region& r : regions)
    EXPECT_EQ(h.frame.pixel(r.x, r.y), r.attribute) << r.x << ", " << r.y;
  // Where the right arc of radius 60 meets the line on y = 150, it closes: (355, 151)
  // touches the line's (354, 150).
  EXPECT_EQ(h.frame.pixel(355, 151), 15);
  EXPECT_EQ(h.frame.pixel(354, 150), 15);
}

}  // namespace
}  // namespace cuchilla

// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "entry/Readings.h"
#include "support/Harness.h"
#include "support/PngRead.h"

namespace cuchilla {
namespace {

using testing::Harness;
using testing::slice;
using testing::snapRow;

// A session past the mirror parameters: three zones on the graphics screen.
Harness& prepared(Harness& h) {
  h.withTitlePicture();
  h.console.setScreenMode(ScreenMode::Graphics);
  h.test.setup.diameter = 200;
  h.test.setup.focalLength = 1000;
  h.test.setup.zoneCount = 3;
  return h;
}

TEST(Readings, AreStoredAsTypedWithZeroForAnEmptyEntry) {
  Harness h("{snap first}0\n-0.25\n\n\n");
  prepared(h);
  enterReadings(h.session);
  EXPECT_EQ(h.test.zones(1, ObservedReading), 0);
  EXPECT_EQ(h.test.zones(2, ObservedReading), -0.25f);
  EXPECT_EQ(h.test.zones(3, ObservedReading), 0);
  EXPECT_EQ(h.test.wavesPerMm, 1785.7139892578125f);
  EXPECT_EQ(slice(snapRow(h.dir, "first", 25), 0, 27), "      DRO1 zona  1 = mm. ? ");
  // The switch to text mode and back restores the standard colors.
  EXPECT_EQ(h.frame.palette, standardPalette());
  EXPECT_EQ(h.frame.mode(), ScreenMode::Graphics);
  EXPECT_EQ(h.console.color(), 7);
}

TEST(Readings, StandOnRowTwentyEightOnceTheGraphWasShown) {
  Harness h("{snap first}1\n2\n3\n{snap magnification}\n");
  prepared(h);
  h.test.onGraphScreen = true;
  enterReadings(h.session);
  EXPECT_EQ(slice(snapRow(h.dir, "first", 28), 0, 27), "      DRO1 zona  1 = mm. ? ");
  EXPECT_EQ(slice(snapRow(h.dir, "magnification", 28), 0, 20), " Aumento escala Y = ");
}

TEST(Readings, TenZonesMakeTheLastPromptOneLonger) {
  Harness h("\n\n\n\n\n\n\n\n\n{snap tenth}\n\n");
  prepared(h);
  h.test.setup.zoneCount = 10;
  enterReadings(h.session);
  EXPECT_EQ(slice(snapRow(h.dir, "tenth", 25), 0, 28), "      DRO1 zona  10 = mm. ? ");
}

TEST(Readings, PromptsShowInTheGreyOfTheReadingsPicture) {
  Harness h("{snap picture}\n\n\n\n");
  prepared(h);
  enterReadings(h.session);
  // The prompt's color is 9, which the readings picture shows as grey 37 (150 of 255).
  const RgbImage image = readPng(h.dir / "picture.png");
  int grey = 0, other = 0;
  for (int y = 24 * 16; y < 25 * 16; ++y) {
    for (int x = 6 * 8; x < 10 * 8; ++x) {  // "DRO1"
      const std::uint8_t* p = image.at(x, y);
      if (p[0] == 150 && p[1] == 150 && p[2] == 150)
        ++grey;
      else if (p[0] || p[1] || p[2])
        ++other;
    }
  }
  EXPECT_GT(grey, 20);
  EXPECT_EQ(other, 0);
}

struct MagnificationCase {
  float before;
  const char* typed;
  float after;
};

class YMagnification : public ::testing::TestWithParam<MagnificationCase> {};

TEST_P(YMagnification, KeepsThePreviousValueOnZero) {
  const MagnificationCase& c = GetParam();
  Harness h(c.typed);
  h.console.setScreenMode(ScreenMode::Graphics);
  h.test.yMagnification = c.before;
  enterYMagnification(h.session);
  EXPECT_EQ(h.test.yMagnification, c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, YMagnification,
    ::testing::Values(MagnificationCase{0, "\n", 1}, MagnificationCase{0, "0\n", 1},
                      MagnificationCase{1, "4\n", 4}, MagnificationCase{4, "\n", 4},
                      MagnificationCase{4, "0\n", 4}, MagnificationCase{4, "-2.5\n", -2.5f}));

}  // namespace
}  // namespace cuchilla

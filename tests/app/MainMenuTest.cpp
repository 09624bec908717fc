// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "app/MainMenu.h"
#include "support/Harness.h"

namespace cuchilla {
namespace {

using testing::Harness;

Harness& onMenuScreen(Harness& h, float diameter = 150, float focalLength = 1200,
                      float conic = -1) {
  h.console.setScreenMode(ScreenMode::Graphics);
  h.test.setup.diameter = diameter;
  h.test.setup.focalLength = focalLength;
  h.test.setup.radiusOfCurvature = 2 * focalLength;
  h.test.setup.conicConstant = conic;
  h.test.setup.zoneCount = 4;
  return h;
}

TEST(MainMenu, DigitsOneToFiveReturnAtOnce) {
  for (char digit = '1'; digit <= '5'; ++digit) {
    Harness h(std::string(1, digit));
    onMenuScreen(h);
    EXPECT_EQ(mainMenu(h.session), digit - '0');
    EXPECT_EQ(h.tones(), "");
  }
}

TEST(MainMenu, EveryOtherKeyGetsTheMessageAndTheTone) {
  Harness h("0{snap one}69a {Enter}{Esc}{F1}{Up}{Backspace}3");
  onMenuScreen(h);
  EXPECT_EQ(mainMenu(h.session), 3);
  std::string expected;
  for (int i = 0; i < 10; ++i) expected += "500 4\n";
  EXPECT_EQ(h.tones(), expected);
  // One copy of the message, from column 25 of row 17.
  EXPECT_EQ(h.row(17),
            std::string(24, ' ') + "(Debe ser un número entre 1 e 5)" + std::string(24, ' '));
  EXPECT_EQ(testing::snapRow(h.dir, "one", 17), h.row(17));
}

TEST(MainMenu, FramesAroundTheChoicesAndThePanel) {
  Harness h("1");
  onMenuScreen(h);
  mainMenu(h.session);
  for (auto [x, y] :
       {std::pair{100, 10}, {530, 10}, {100, 180}, {530, 180}, {100, 275}, {530, 445}})
    EXPECT_EQ(h.frame.pixel(x, y), 10) << x << "," << y;
  EXPECT_EQ(h.frame.pixel(300, 100), 0);
}

struct PanelCase {
  float diameter, focalLength, conic;
  int row;
  const char* columns51to55;
};

class GeneralDataPanel : public ::testing::TestWithParam<PanelCase> {};

TEST_P(GeneralDataPanel, EndsEveryValueInColumn55) {
  const PanelCase& c = GetParam();
  Harness h("1");
  onMenuScreen(h, c.diameter, c.focalLength, c.conic);
  mainMenu(h.session);
  EXPECT_EQ(h.cells(c.row, 51, 55), c.columns51to55);
  EXPECT_EQ(h.cells(c.row, 56, 80), std::string(25, ' '));
}

INSTANTIATE_TEST_SUITE_P(
    Examples, GeneralDataPanel,
    ::testing::Values(PanelCase{150, 1200, -1, 21, "  150"}, PanelCase{150, 1200, -1, 22, " 1200"},
                      PanelCase{150, 1200, -1, 23, " 2400"}, PanelCase{150, 1200, -1, 24, "  f/8"},
                      PanelCase{100, 645, -1, 24, "f/6.5"}, PanelCase{100, 1000, -1, 24, " f/10"},
                      PanelCase{150, 1200, -1, 25, "   -1"},
                      PanelCase{150, 1200, -0.5f, 25, "   -1"},
                      PanelCase{150, 1200, -0.25f, 25, "   -0"},
                      PanelCase{150, 1200, 0.3f, 25, "    0"},
                      PanelCase{150, 1200, -1, 26, "    4"}));

TEST(MainMenu, RadiusTooWideForItsFieldShowsWhole) {
  Harness h("1");
  onMenuScreen(h, 1000, 60000);
  mainMenu(h.session);
  EXPECT_EQ(h.cells(23, 51, 57), "%120000");
}

TEST(FocalRatioText, IsRoundedHalfUpAndPadded) {
  EXPECT_EQ(focalRatioText(1200, 150), "  f/8");
  EXPECT_EQ(focalRatioText(645, 100), "f/6.5");
  EXPECT_EQ(focalRatioText(1250, 100), "f/12.5");
  EXPECT_EQ(focalRatioText(1000, 100), " f/10");
}

}  // namespace
}  // namespace cuchilla

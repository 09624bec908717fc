// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "common/Fault.h"
#include "display/GraphicsScreen.h"
#include "display/GraphicsTestSupport.h"

namespace cuchilla {
namespace {

using testing::Bounds;
using testing::GraphicsTest;
using Pixel = GraphicsScreen::Pixel;

void expectIllegal(const std::function<void()>& action, const std::string& what) {
  try {
    action();
    ADD_FAILURE() << "allowed: " << what;
  } catch (const FatalError& e) {
    EXPECT_EQ(e.fault(), Fault::IllegalFunctionCall) << what;
  }
}

// --- World window --------------------------------------------------------------------

struct MappingCase {
  float x1, y1, x2, y2;
  bool screenOriented;
  WorldPoint point;
  Pixel pixel;
};

class WorldMapping : public GraphicsTest, public ::testing::WithParamInterface<MappingCase> {};

TEST_P(WorldMapping, PutsAWorldPointOnItsPixel) {
  const MappingCase& c = GetParam();
  graphics.setWindow(c.x1, c.y1, c.x2, c.y2, c.screenOriented);
  EXPECT_EQ(graphics.toPixel(c.point), c.pixel);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, WorldMapping,
    ::testing::Values(
        // The pictures' window, given as (0, 430), (640, -50).
        MappingCase{0, 430, 640, -50, true, {320, 200}, {320, 249}},  // x on 319.5: even
        MappingCase{0, 430, 640, -50, true, {170, 0}, {170, 50}},
        MappingCase{0, 430, 640, -50, true, {0, -50}, {0, 0}},
        MappingCase{0, 430, 640, -50, true, {640, 430}, {639, 479}},
        MappingCase{640, -50, 0, 430, true, {170, 0}, {170, 50}},  // corners sorted
        // The results window, y upwards.
        MappingCase{0, -24, 255, 175, false, {0, 0}, {0, 421}},
        MappingCase{0, -24, 255, 175, false, {0, 80}, {0, 229}},
        MappingCase{0, -24, 255, 175, false, {255, 175}, {639, 0}},
        MappingCase{0, -24, 255, 175, false, {0, -24}, {0, 479}},
        // Columns halfway between two pixels go to the even one.
        MappingCase{0, 0, 1278, 958, true, {1, 3}, {0, 2}},
        MappingCase{0, 0, 1278, 958, true, {3, 5}, {2, 2}}));

TEST_F(GraphicsTest, WithoutAWindowPointsArePixelsRoundedHalfToEven) {
  EXPECT_EQ(graphics.toPixel({0.5f, 1.5f}), (Pixel{0, 2}));
  EXPECT_EQ(graphics.toPixel({2.5f, -2.5f}), (Pixel{2, -2}));
  EXPECT_EQ(graphics.toPixel({1e7f, 3}), (Pixel{10000000, 3}));
}

TEST_F(GraphicsTest, AWindowOfNoWidthOrHeightIsIllegal) {
  expectIllegal([&] { graphics.setWindow(5, 0, 5, 10, true); }, "x1 == x2");
  expectIllegal([&] { graphics.setWindow(0, 3, 10, 3, false); }, "y1 == y2");
}

TEST_F(GraphicsTest, ARealModeSwitchReturnsToPixelsAndTheScreenCenter) {
  graphics.setWindow(0, -24, 255, 175, false);
  graphics.pset({10, 10});
  console.setScreenMode(ScreenMode::Graphics);  // no switch: nothing changes
  EXPECT_EQ(graphics.toPixel({0, 80}), (Pixel{0, 229}));
  EXPECT_EQ(lastPixel(), graphics.toPixel({10, 10}));

  console.setScreenMode(ScreenMode::Text);
  console.setScreenMode(ScreenMode::Graphics);
  EXPECT_EQ(graphics.toPixel({0, 80}), (Pixel{0, 80}));
  EXPECT_EQ(graphics.lastPoint().x, 320);
  EXPECT_EQ(graphics.lastPoint().y, 240);
  graphics.drawLineTo({330, 240}, 5);  // from the center
  for (int x = 320; x <= 330; ++x) EXPECT_EQ(at(x, 240), 5) << x;
}

TEST_F(GraphicsTest, LastPointIsKeptAsAPixelAcrossWindows) {
  graphics.pset({320, 229});
  graphics.setWindow(0, -24, 255, 175, false);
  EXPECT_EQ(lastPixel(), (Pixel{320, 229}));
  EXPECT_NEAR(graphics.lastPoint().y, 80, 0.25);
}

// --- What is not allowed -------------------------------------------------------------

TEST_F(GraphicsTest, DrawingInTextModeIsIllegal) {
  console.setScreenMode(ScreenMode::Text);
  const ImageBuffer image(8, 0);
  const std::vector<std::pair<std::string, std::function<void()>>> actions = {
      {"setWindow", [&] { graphics.setWindow(0, 0, 10, 10, true); }},
      {"drawLine",
       [&] {
         graphics.drawLine({0, 0}, {5, 5});
       }},
      {"drawLineTo",
       [&] {
         graphics.drawLineTo({5, 5});
       }},
      {"pset",
       [&] {
         graphics.pset({1, 1});
       }},
      {"drawCircle",
       [&] {
         graphics.drawCircle({50, 50}, 10);
       }},
      {"drawArc",
       [&] {
         graphics.drawArc({50, 50}, 10, -1, 0, 1);
       }},
      {"drawEllipse",
       [&] {
         graphics.drawEllipse({50, 50}, 10, -1, 0.5f);
       }},
      {"paint",
       [&] {
         graphics.paint({5, 5}, 3, 15);
       }},
      {"paintTile",
       [&] {
         graphics.paintTile({5, 5}, Tile{1, 0, 0, 0}, 15);
       }},
      {"getImage",
       [&] {
         graphics.getImage({0, 0}, {3, 3});
       }},
      {"putImage",
       [&] {
         graphics.putImage({0, 0}, image);
       }},
      {"drawString", [&] { graphics.drawString("R5"); }},
  };
  for (const auto& [what, action] : actions) expectIllegal(action, what);
  for (std::uint8_t p : frame.pixels()) ASSERT_EQ(p, 0);
}

TEST_F(GraphicsTest, ColorsOutsideMinusOneToFifteenAreIllegal) {
  expectIllegal([&] { graphics.drawLine({0, 0}, {5, 5}, 16); }, "line color 16");
  expectIllegal([&] { graphics.drawLine({0, 0}, {5, 5}, -2); }, "line color -2");
  expectIllegal([&] { graphics.drawCircle({50, 50}, 5, 16); }, "circle color 16");
  expectIllegal([&] { graphics.paint({5, 5}, 16, 15); }, "paint color 16");
  expectIllegal([&] { graphics.paint({5, 5}, 3, 16); }, "paint border 16");
  expectIllegal([&] { graphics.paintTile({5, 5}, Tile{1, 0, 0, 0}, -2); }, "tile border -2");
}

// --- Palette -------------------------------------------------------------------------

TEST_F(GraphicsTest, SetPaletteSplitsTheValueIntoRedGreenAndBlue) {
  graphics.setPalette(13, 18 + 256 * 9);
  graphics.setPalette(1, 2 + 256 * 3 + 65536 * 63);
  graphics.setPalette(15, 0);
  EXPECT_EQ(frame.palette[13], (Rgb6{18, 9, 0}));
  EXPECT_EQ(frame.palette[1], (Rgb6{2, 3, 63}));
  EXPECT_EQ(frame.palette[15], (Rgb6{0, 0, 0}));
  EXPECT_EQ(frame.palette[14], standardPalette()[14]);
}

TEST_F(GraphicsTest, PaletteAttributesAndComponentsOutOfRangeAreIllegal) {
  const std::vector<std::pair<int, long>> bad = {{16, 0},       {-1, 0},          {3, 64},
                                                 {3, 64 * 256}, {3, 64 * 65536L}, {3, -1}};
  for (const auto& [attribute, value] : bad) {
    expectIllegal([&] { graphics.setPalette(attribute, value); },
                  std::to_string(attribute) + ", " + std::to_string(value));
  }
  EXPECT_EQ(frame.palette, standardPalette());
}

// --- Lines and boxes -----------------------------------------------------------------

TEST_F(GraphicsTest, ALineHasTheSamePixelsEitherWayAndEndsLastPointAtTo) {
  graphics.drawLine({10, 20}, {40, 31}, 3);
  EXPECT_EQ(lastPixel(), (Pixel{40, 31}));
  const std::vector<std::uint8_t> forward = frame.pixels();
  frame.clear();
  graphics.drawLine({40, 31}, {10, 20}, 3);
  EXPECT_EQ(frame.pixels(), forward);
  EXPECT_EQ(count(3), 31);  // one pixel per column
  EXPECT_EQ(at(10, 20), 3);
  EXPECT_EQ(at(40, 31), 3);
  // Each pixel lies within half a pixel of the exact line.
  for (int x = 10; x <= 40; ++x) {
    const double y = 20 + (x - 10) * 11.0 / 30;
    EXPECT_EQ(at(x, static_cast<int>(std::lround(y))), 3) << x;
  }
}

TEST_F(GraphicsTest, TheDefaultColorIsTheTextColor) {
  console.setColor(9);
  graphics.drawLine({0, 0}, {3, 0});
  graphics.pset({5, 5});
  EXPECT_EQ(count(9), 5);
  EXPECT_EQ(at(5, 5), 9);
}

struct StyleCase {
  WorldPoint from, to;
  int style;
  std::vector<Pixel> drawn, gaps;
};

class LineStyles : public GraphicsTest, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(LineStyles, CountTheSixteenBitPeriodFromTheEndWithTheSmallerX) {
  const StyleCase& c = GetParam();
  graphics.drawLine(c.from, c.to, 4, LineKind::Line, c.style);
  for (Pixel p : c.drawn) EXPECT_EQ(at(p.x, p.y), 4) << p.x << ", " << p.y;
  for (Pixel p : c.gaps) EXPECT_EQ(at(p.x, p.y), 0) << p.x << ", " << p.y;
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, LineStyles,
    ::testing::Values(
        // 21845: every other pixel, a gap first, from either end given first.
        StyleCase{{100, 10},
                  {131, 10},
                  21845,
                  {{101, 10}, {103, 10}, {131, 10}},
                  {{100, 10}, {102, 10}, {130, 10}}},
        StyleCase{{131, 10},
                  {100, 10},
                  21845,
                  {{101, 10}, {103, 10}, {131, 10}},
                  {{100, 10}, {102, 10}, {130, 10}}},
        // Eight on, eight off.
        StyleCase{{131, 20},
                  {100, 20},
                  0xFF00,
                  {{100, 20}, {107, 20}, {116, 20}, {123, 20}},
                  {{108, 20}, {115, 20}, {124, 20}, {131, 20}}},
        // A steep line steps along y; still counted from the end with the smaller x.
        StyleCase{{205, 60},
                  {200, 100},
                  0x8000,
                  {{200, 100}, {202, 84}, {204, 68}},
                  {{200, 99}, {202, 85}, {205, 60}}},
        StyleCase{{300, 5},
                  {300, 40},
                  0x8000,
                  {{300, 5}, {300, 21}, {300, 37}},
                  {{300, 6}, {300, 20}, {300, 40}}}));

TEST_F(GraphicsTest, ABoxIsAnOutlineAndAFilledBoxCoversItsInside) {
  graphics.drawLine({20, 30}, {10, 15}, 6, LineKind::Box);
  EXPECT_EQ(boundsOf(6), (Bounds{10, 15, 20, 30}));
  EXPECT_EQ(count(6), 2 * 11 + 2 * 14);
  EXPECT_EQ(at(15, 20), 0);
  EXPECT_EQ(lastPixel(), (Pixel{10, 15}));

  graphics.drawLine({100, 100}, {104, 200}, 7, LineKind::FilledBox, 21845);  // no style
  EXPECT_EQ(count(7), 5 * 101);
  EXPECT_EQ(boundsOf(7), (Bounds{100, 100, 104, 200}));
}

TEST_F(GraphicsTest, BoxesRunningOffTheScreenAreClipped) {
  graphics.drawLine({-50, -50}, {1e7f, 10}, 2, LineKind::FilledBox);
  EXPECT_EQ(count(2), 640 * 11);
  frame.clear();
  graphics.drawLine({-50, 470}, {1e7f, 1e7f}, 3, LineKind::Box);
  EXPECT_EQ(count(3), 640);  // only the top side is on the screen
  EXPECT_EQ(boundsOf(3), (Bounds{0, 470, 639, 470}));
}

// Points far off the screen are cut geometrically: the visible part is the part of the
// whole line, the style keeps its phase, and nothing steps through the invisible part.
TEST_F(GraphicsTest, LinesFarOffTheScreenAreClippedExactly) {
  graphics.drawLine({0, 0}, {1e7f, 3e6f}, 1);  // y = 0.3 x
  EXPECT_EQ(count(1), 640);
  EXPECT_EQ(at(100, 30), 1);
  EXPECT_EQ(at(101, 30), 1);
  EXPECT_EQ(at(639, 192), 1);

  graphics.drawLine({-1e7f, -1e7f}, {1e7f, 1e7f}, 2);
  EXPECT_EQ(count(2), 480);
  EXPECT_EQ(boundsOf(2), (Bounds{0, 0, 479, 479}));
  EXPECT_EQ(at(240, 240), 2);

  graphics.drawLine({-3e38f, 300}, {3e38f, 300}, 5);
  EXPECT_EQ(count(5), 640);
  EXPECT_EQ(boundsOf(5), (Bounds{0, 300, 639, 300}));

  graphics.drawLine({-1e7f, -5}, {1e7f, -1e6f}, 6);  // above the screen all along
  graphics.drawLine({1e9f, 1e9f}, {-1e9f, 1e9f + 1}, 6);
  EXPECT_EQ(count(6), 0);
}

TEST_F(GraphicsTest, AStyleKeepsItsPhaseOnALineCutFarOffTheScreen) {
  // -10000003 + 13 is a multiple of 16: the first pixel drawn on the screen is x = 13.
  graphics.drawLine({-10000003, 400}, {100, 400}, 4, LineKind::Line, 0x8000);
  for (int x = 0; x <= 100; ++x) EXPECT_EQ(at(x, 400), x % 16 == 13 ? 4 : 0) << x;

  // Farther off, the line is first cut to a frame around the screen, the phase kept.
  graphics.setWindow(0, 0, 7, 479, true);  // 639 / 7 pixels per unit
  const long start = graphics.toPixel({-1e7f, 410}).x;
  ASSERT_LT(start, -1000000000 + 100000000);
  graphics.drawLine({-1e7f, 410}, {7, 410}, 5, LineKind::Line, 0x8000);
  for (int x = 0; x < 640; ++x) EXPECT_EQ(at(x, 410), (x - start) % 16 == 0 ? 5 : 0) << x;
}

// --- Circles, arcs, ellipses ---------------------------------------------------------

// Every pixel of a closed 8-connected outline has at least two outline neighbours.
int outlineEnds(const Framebuffer& frame, int attribute) {
  int ends = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) {
      if (frame.pixel(x, y) != attribute) continue;
      int neighbours = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if ((dx || dy) && frame.contains(x + dx, y + dy) &&
              frame.pixel(x + dx, y + dy) == attribute)
            ++neighbours;
      if (neighbours < 2) ++ends;
    }
  return ends;
}

struct CircleCase {
  float radius, aspect;
};

class Circles : public GraphicsTest, public ::testing::WithParamInterface<CircleCase> {};

TEST_P(Circles, AreClosedSoThatAFillInsideDoesNotLeak) {
  const CircleCase& c = GetParam();
  graphics.drawEllipse({320, 240}, c.radius, 15, c.aspect);
  EXPECT_EQ(lastPixel(), (Pixel{320, 240}));
  EXPECT_EQ(outlineEnds(frame, 15), 0);
  const double rx = c.radius, ry = c.radius * c.aspect;
  EXPECT_EQ(
      boundsOf(15),
      (Bounds{320 - static_cast<int>(std::lround(rx)), 240 - static_cast<int>(std::lround(ry)),
              320 + static_cast<int>(std::lround(rx)), 240 + static_cast<int>(std::lround(ry))}));
  graphics.paint({320, 240}, 4, 15);
  EXPECT_EQ(at(0, 0), 0);
  EXPECT_EQ(at(639, 479), 0);
  const double area = 3.14159265 * rx * ry;
  EXPECT_NEAR(count(4), area, 2 * 3.14159265 * std::max(rx, ry) + 2);
}

INSTANTIATE_TEST_SUITE_P(Radii, Circles,
                         ::testing::Values(CircleCase{2, 1}, CircleCase{3, 1}, CircleCase{7, 1},
                                           CircleCase{37.3f, 1}, CircleCase{100, 1},
                                           CircleCase{150, 1}, CircleCase{200, 0.5f},
                                           CircleCase{60, 3.5f}, CircleCase{300, 0.1f}));

TEST_F(GraphicsTest, EllipsesOfEveryRadiusAreClosed) {
  for (float aspect : {1.0f, 0.5f, 2.0f}) {
    for (float radius = 1.5f; radius * std::max(aspect, 1.0f) < 230; radius += 0.37f) {
      console.clearScreen();
      graphics.drawEllipse({320.3f, 240.6f}, radius, 15, aspect);  // around pixel (320, 241)
      graphics.paint({320, 241}, 4, 15);
      ASSERT_EQ(at(320, 241), 4) << radius << " " << aspect;
      ASSERT_EQ(at(0, 0), 0) << radius << " " << aspect;
    }
  }
}

// One pixel per row where the circle is steep, one per column where it is flat: the
// pixel nearest the curve, so that a point half a pixel off it stays free for a fill.
TEST_F(GraphicsTest, ACircleOutlineIsOnePixelThick) {
  graphics.drawCircle({320, 200}, 100, 15);
  auto onRow = [&](int y) {  // the right half
    std::vector<int> xs;
    for (int x = 320; x < 640; ++x)
      if (at(x, y) == 15) xs.push_back(x);
    return xs;
  };
  auto onColumn = [&](int x) {
    std::vector<int> ys;
    for (int y = 0; y < 480; ++y)
      if (at(x, y) == 15) ys.push_back(y);
    return ys;
  };
  EXPECT_EQ(onRow(210), std::vector<int>{419});  // 320 + 99.499
  EXPECT_EQ(onRow(200), std::vector<int>{420});
  EXPECT_EQ(onColumn(320), (std::vector<int>{100, 300}));
  EXPECT_EQ(onColumn(330), (std::vector<int>{101, 299}));  // 200 -+ 99.499
  for (int y = 0; y < 479; ++y)
    for (int x = 0; x < 639; ++x)
      ASSERT_FALSE(at(x, y) && at(x + 1, y) && at(x, y + 1) && at(x + 1, y + 1)) << x << ", " << y;
}

TEST_F(GraphicsTest, AnEllipseTakesItsRadiusInXUnitsOfTheWindow) {
  graphics.setWindow(0, 430, 640, -50, true);
  graphics.drawEllipse({320, 200}, 150, 15, 0.5f);
  // x radius 150 * 639 / 640 = 149.77 pixels, y radius half of it, around pixel (320, 249).
  EXPECT_EQ(boundsOf(15), (Bounds{170, 174, 470, 324}));
}

TEST_F(GraphicsTest, ACircleFarLargerThanTheScreenIsClippedWithoutGaps) {
  // Radius 1e7 pixels, centered so that the circle passes through (320, 240) upright.
  graphics.drawCircle({320 - 1e7f, 240}, 1e7f, 9);
  EXPECT_EQ(count(9), 480);
  EXPECT_EQ(boundsOf(9), (Bounds{320, 0, 320, 479}));
}

TEST_F(GraphicsTest, AnArcFromAStartGreaterThanItsEndWrapsThroughZero) {
  graphics.drawArc({320, 200}, 130, 15, 5.89f, 0.39f);
  EXPECT_EQ(at(450, 200), 15);  // angle 0
  EXPECT_EQ(at(190, 200), 0);   // angle pi is not on it
  EXPECT_EQ(at(320, 70), 0);    // nor pi / 2
  EXPECT_EQ(outlineEnds(frame, 15), 2);
  // Here its ends are the rounded points of the circle at the two angles.
  for (float a : {5.89f, 0.39f}) {
    const int x = static_cast<int>(std::nearbyint(320 + 130 * std::cos(a)));
    const int y = static_cast<int>(std::nearbyint(200 - 130 * std::sin(a)));
    EXPECT_EQ(at(x, y), 15) << a;
  }
  EXPECT_EQ(boundsOf(15).left, 440);  // cos 0.39 * 130 = 120.2
}

// An arc's end is the outline pixel nearest to the curve's point at its angle, not that
// point rounded: radius 60 at 0.94 ends on (355, 151), where the circle's raster passes,
// rather than on (355, 152) beside it; at 2.17 on (286, 151) rather than (286, 150).
TEST_F(GraphicsTest, AnArcEndsOnTheCirclesOwnOutline) {
  graphics.drawArc({320, 200}, 60, 15, 5.29f, 0.94f);
  EXPECT_EQ(at(355, 151), 15);
  EXPECT_EQ(at(355, 152), 0);
  EXPECT_EQ(at(356, 152), 15);
  graphics.drawArc({320, 200}, 60, 14, 2.17f, 4.1f);
  EXPECT_EQ(at(286, 151), 14);
  EXPECT_EQ(at(286, 150), 0);
}

// Over many radii, aspects and angles: every pixel of an arc is one of the whole
// ellipse's, and each end touches (8-connected) the pixel a line to the same point lands
// on, so that lines drawn to an arc's ends close it.
TEST_F(GraphicsTest, ArcEndsLieOnTheOutlineNextToWhereALineToThemEnds) {
  const WorldPoint center{320, 240};
  for (float aspect : {1.0f, 0.5f, 2.0f}) {
    for (float radius : {1.5f, 2.0f, 3.0f, 5.5f, 13.0f, 37.3f, 60.0f, 100.0f, 150.0f}) {
      const int half = static_cast<int>(radius * std::max(aspect, 1.0f)) + 3;
      if (half > 235) continue;  // on the screen only
      for (float start = 0; start < 6.28f; start += 0.13f) {
        const float end = std::fmod(start + 0.7f, 6.2831853f);
        console.clearScreen();
        graphics.drawArc(center, radius, 2, start, end, aspect);
        for (float a : {start, end}) {
          const long double x = 320 + radius * std::cos(static_cast<long double>(a));
          const long double y = 240 - radius * aspect * std::sin(static_cast<long double>(a));
          const int px = static_cast<int>(std::nearbyint(x)),
                    py = static_cast<int>(std::nearbyint(y));
          int touching = 0;
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) touching += at(px + dx, py + dy) == 2;
          ASSERT_GT(touching, 0) << radius << " " << aspect << " " << a;
        }
        graphics.drawEllipse(center, radius, 1, aspect);
        for (int y = 240 - half; y <= 240 + half; ++y)
          for (int x = 320 - half; x <= 320 + half; ++x)
            ASSERT_NE(at(x, y), 2)
                << radius << " " << aspect << " " << start << " at " << x << ", " << y;
      }
    }
  }
}

// An arc and the line between its ends enclose a region; a fill inside must not leak.
struct ChordCase {
  float radius, start, end, aspect;
};

class ArcsClosedByLines : public GraphicsTest, public ::testing::WithParamInterface<ChordCase> {};

TEST_P(ArcsClosedByLines, MeetTheLineOnItsEndPixels) {
  const ChordCase& c = GetParam();
  const WorldPoint center{320, 240};
  graphics.drawArc(center, c.radius, 15, c.start, c.end, c.aspect);
  auto endOf = [&](double a, double scale = 1) {
    return WorldPoint{static_cast<float>(center.x + scale * c.radius * std::cos(a)),
                      static_cast<float>(center.y - scale * c.radius * c.aspect * std::sin(a))};
  };
  graphics.drawLine(endOf(c.start), endOf(c.end), 15);
  // Inside: halfway between the middle of the arc and the middle of the line.
  const double end = c.start > c.end ? c.end + 2 * 3.14159265358979 : c.end;
  const double half = (end - c.start) / 2;
  graphics.paint(endOf(c.start + half, (1 + std::cos(half)) / 2), 4, 15);
  EXPECT_GT(count(4), 0);
  EXPECT_EQ(at(0, 0), 0);
  EXPECT_EQ(at(639, 479), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Chords, ArcsClosedByLines,
    ::testing::Values(ChordCase{130, 2.75f, 3.53f, 1}, ChordCase{130, 5.89f, 0.39f, 1},
                      ChordCase{100, 2.62f, 3.66f, 1}, ChordCase{60, 5.29f, 0.94f, 1},
                      ChordCase{150, 0.34f, 0.0f, 1}, ChordCase{150, 3.141f, 6.2831853f, 0.5f},
                      ChordCase{200, 1.0f, 2.5f, 0.7f}));

// --- Fills ---------------------------------------------------------------------------

TEST_F(GraphicsTest, PaintFillsUpToTheBorderColorOverEveryOtherColor) {
  graphics.drawLine({10, 10}, {60, 40}, 15, LineKind::Box);
  graphics.drawLine({20, 20}, {30, 30}, 6, LineKind::FilledBox);      // inside, not a border
  graphics.drawLine({100, 100}, {110, 110}, 6, LineKind::FilledBox);  // outside
  graphics.paint({40, 25}, 3, 15);
  EXPECT_EQ(count(3), 49 * 29);
  EXPECT_EQ(boundsOf(3), (Bounds{11, 11, 59, 39}));
  EXPECT_EQ(count(15), 2 * 51 + 2 * 29);
  EXPECT_EQ(at(105, 105), 6);
  EXPECT_EQ(lastPixel(), (Pixel{40, 25}));
}

// The fill's map is kept between fills: a region filled again after hundreds of fills
// elsewhere (254, 255 and their multiples among them) is still filled whole, each time.
TEST_F(GraphicsTest, PaintFillsItsWholeRegionAfterHundredsOfFills) {
  graphics.drawLine({10, 10}, {60, 40}, 15, LineKind::Box);    // A: 49 x 29 inside
  graphics.drawLine({100, 10}, {150, 40}, 15, LineKind::Box);  // B: the same
  auto inside = [&](int left, int color) {
    return countWhere([&](int x, int y, int p) {
      return x >= left && x <= left + 48 && y >= 11 && y <= 39 && p == color;
    });
  };
  const std::vector<int> fillsOfA = {0, 255, 511, 767, 1022};
  for (int fill = 0; fill <= fillsOfA.back(); ++fill) {
    const auto a = std::find(fillsOfA.begin(), fillsOfA.end(), fill);
    if (a != fillsOfA.end()) {
      const int color = 1 + static_cast<int>(a - fillsOfA.begin());
      graphics.paint({40, 25}, color, 15);
      ASSERT_EQ(inside(11, color), 49 * 29) << fill;
    } else {
      const int color = 5 + fill % 2;
      graphics.paint({120, 25}, color, 15);
      ASSERT_EQ(inside(101, color), 49 * 29) << fill;
    }
  }
  EXPECT_EQ(at(0, 0), 0);
}

TEST_F(GraphicsTest, PaintStopsWhereItsColorIsAlreadyThereOrIsTheBorder) {
  graphics.drawLine({10, 10}, {60, 40}, 15, LineKind::Box);
  graphics.paint({40, 25}, 0, 15);  // the color the region already has
  EXPECT_EQ(count(15), 160);
  graphics.paint({40, 25}, 15, 15);  // the border's color
  EXPECT_EQ(count(15), 51 * 31);
  EXPECT_EQ(at(5, 5), 0);
}

TEST_F(GraphicsTest, PaintFromTheBorderOrOffTheScreenFillsNothing) {
  graphics.drawLine({10, 10}, {60, 40}, 15, LineKind::Box);
  graphics.paint({10, 20}, 3, 15);
  graphics.paint({-1, 20}, 3, 15);
  graphics.paint({640, 20}, 3, 15);
  graphics.paintTile({20, 1e9f}, Tile{255, 255, 255, 255}, 15);
  EXPECT_EQ(count(3) + count(15), 160);
}

struct TileCase {
  Tile tile;
  std::function<int(int x, int y)> attribute;
};

class PaintTiles : public GraphicsTest, public ::testing::WithParamInterface<TileCase> {};

TEST_P(PaintTiles, ColorEachPixelFromItsBitsInTheTile) {
  const TileCase& c = GetParam();
  graphics.drawLine({100, 50}, {300, 250}, 15, LineKind::Box);
  graphics.paintTile({200, 150}, c.tile, 15);
  for (int y = 51; y < 250; ++y)
    for (int x = 101; x < 300; ++x) ASSERT_EQ(at(x, y), c.attribute(x, y)) << x << ", " << y;
  EXPECT_EQ(at(99, 150), 0);
  EXPECT_EQ(at(300, 150), 15);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, PaintTiles,
    ::testing::Values(
        // The light checker: 7 where x + y is odd.
        TileCase{{85, 85, 85, 0, 170, 170, 170, 0},
                 [](int x, int y) { return (x + y) % 2 ? 7 : 0; }},
        // The dark checker: 8 where x + y is even.
        TileCase{{0, 0, 0, 170, 0, 0, 0, 85}, [](int x, int y) { return (x + y) % 2 ? 0 : 8; }},
        // Bit 7 is the leftmost of 8 pixels; three rows repeat down the screen.
        TileCase{{0x80, 0, 0, 0x80, 0, 0x01, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, [](int x, int y) {
                   switch (y % 3) {
                     case 0:
                       return x % 8 == 0 ? 9 : 0;
                     case 1:
                       return x % 8 == 7 ? 2 : 0;
                     default:
                       return 15;
                   }
                 }}));

TEST_F(GraphicsTest, AnEmptyTileOrOneOfPartRowsIsIllegal) {
  expectIllegal([&] { graphics.paintTile({5, 5}, Tile{}, 15); }, "empty tile");
  expectIllegal([&] { graphics.paintTile({5, 5}, Tile{1, 2, 3, 4, 5}, 15); }, "5 bytes");
  EXPECT_EQ(count(0), 640 * 480);
}

// --- Images --------------------------------------------------------------------------

TEST_F(GraphicsTest, AnImageHoldsFourBitPlanesOfWholeBytesPerRow) {
  const std::vector<std::pair<Pixel, std::size_t>> sizes = {
      {{1, 1}, 8},   {{8, 1}, 8},         {{9, 2}, 20},
      {{16, 3}, 28}, {{301, 301}, 45756}, {{640, 480}, 4 + 4 * 80 * 480}};
  for (const auto& [size, bytes] : sizes) {
    const ImageBuffer image =
        graphics.getImage({0, 0}, {static_cast<float>(size.x - 1), static_cast<float>(size.y - 1)});
    EXPECT_EQ(image.size(), bytes) << size.x << " x " << size.y;
    EXPECT_EQ(image[0] | image[1] << 8, size.x);
    EXPECT_EQ(image[2] | image[3] << 8, size.y);
  }
}

class Images : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        frame.setPixel(x, y, static_cast<std::uint8_t>((x * 7 + y * 3) % 16));
  }
};

TEST_F(Images, PutImageCombinesByExclusiveOr) {
  const std::vector<std::uint8_t> picture = frame.pixels();
  const ImageBuffer image = graphics.getImage({470, 350}, {170, 50});  // corners in any order
  EXPECT_EQ(image.size(), 45756u);

  graphics.putImage({170, 50}, image);  // onto itself: every pixel cleared
  for (int y = 50; y <= 350; ++y)
    for (int x = 170; x <= 470; ++x) ASSERT_EQ(at(x, y), 0) << x << ", " << y;
  EXPECT_EQ(at(169, 50), picture[50 * 640 + 169]);

  graphics.putImage({170, 50}, image);  // twice: restored
  EXPECT_EQ(frame.pixels(), picture);
  EXPECT_EQ(lastPixel(), (Pixel{170, 50}));
}

TEST_F(Images, PutOnAClearedScreenReproducesThePicture) {
  const std::vector<std::uint8_t> picture = frame.pixels();
  const ImageBuffer image = graphics.getImage({3, 5}, {12, 9});  // 10 x 5, not whole bytes
  console.clearScreen();
  graphics.setWindow(0, 430, 640, -50, true);
  graphics.putImage({100, 0}, image);  // world (100, 0) is pixel (100, 50)
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 10; ++x)
      EXPECT_EQ(at(100 + x, 50 + y), picture[(5 + y) * 640 + 3 + x]) << x << ", " << y;
  EXPECT_EQ(countWhere([](int x, int y, int p) {
              return p != 0 && !(x >= 100 && x < 110 && y >= 50 && y < 55);
            }),
            0);
}

TEST_F(Images, RectanglesOffTheScreenAndMalformedBuffersAreIllegal) {
  expectIllegal([&] { graphics.getImage({-1, 0}, {10, 10}); }, "left of the screen");
  expectIllegal([&] { graphics.getImage({630, 470}, {640, 470}); }, "right of the screen");
  expectIllegal([&] { graphics.getImage({0, 0}, {10, 480}); }, "below the screen");
  const ImageBuffer image = graphics.getImage({0, 0}, {9, 9});
  expectIllegal([&] { graphics.putImage({631, 0}, image); }, "past the right edge");
  expectIllegal([&] { graphics.putImage({0, 471}, image); }, "past the bottom edge");
  expectIllegal([&] { graphics.putImage({-1, 0}, image); }, "left of the screen");
  ImageBuffer shorter = image;
  shorter.pop_back();
  expectIllegal([&] { graphics.putImage({0, 0}, shorter); }, "a byte short");
  expectIllegal([&] { graphics.putImage({0, 0}, ImageBuffer{10, 0}); }, "no header");
  expectIllegal([&] { graphics.putImage({0, 0}, ImageBuffer{0, 0, 1, 0}); }, "no width");
  graphics.putImage({630, 470}, image);  // exactly fits
}

// --- Draw strings on the screen ------------------------------------------------------

struct FrameCase {
  std::string text;
  Bounds rectangle;
};

class DrawnFrames : public GraphicsTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(DrawnFrames, LandOnTheirPixelCornersWhateverTheWindow) {
  const FrameCase& c = GetParam();
  graphics.setWindow(0, -24, 255, 175, false);  // draw strings are in pixels regardless
  graphics.drawString(c.text);
  const Bounds& r = c.rectangle;
  EXPECT_EQ(boundsOf(10), r);
  EXPECT_EQ(count(10), 2 * (r.right - r.left + 1) + 2 * (r.bottom - r.top - 1));
  for (Pixel p : {Pixel{r.left, r.top}, Pixel{r.right, r.top}, Pixel{r.left, r.bottom},
                  Pixel{r.right, r.bottom}})
    EXPECT_EQ(at(p.x, p.y), 10);
  EXPECT_EQ(at((r.left + r.right) / 2, (r.top + r.bottom) / 2), 0);
  EXPECT_EQ(lastPixel(), (Pixel{r.right, r.top}));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, DrawnFrames,
    ::testing::Values(FrameCase{"B  m100,10 c 10 nr 430 d 170 r430 u170  ", {100, 10, 530, 180}},
                      FrameCase{"B m100,275 c10 Nr430 d170 r430 u170", {100, 275, 530, 445}},
                      FrameCase{"B m16,16 c10 Nr475 d320 r475 u320", {16, 16, 491, 336}}));

constexpr const char* kLambdaGlyph =
    "c14 r1 d1 l2 bd1 br2 r1 d3 l1 g3 d1 br6 r1 u1 l1 u2 g1 u3 h2 d1";

TEST_F(GraphicsTest, TheLambdaCoversEightByTenPixelsAroundThePen) {
  struct Pen {
    int x, y;
  };
  for (Pen pen : {Pen{35, 114}, Pen{50, 162}, Pen{533, 434}}) {
    console.clearScreen();
    graphics.drawString("BM " + std::to_string(pen.x) + "," + std::to_string(pen.y) + kLambdaGlyph);
    EXPECT_EQ(boundsOf(14), (Bounds{pen.x - 2, pen.y, pen.x + 5, pen.y + 9}));
    EXPECT_EQ(count(14) + count(0), 640 * 480);
    EXPECT_EQ(lastPixel(), (Pixel{pen.x + 1, pen.y + 3}));
  }
}

TEST_F(GraphicsTest, TheScaleArrowSpansRows160To178OnColumn35) {
  graphics.drawString("c14 BM 35,178  E2 L4 F2 U18 G2 R4 H1");
  EXPECT_EQ(boundsOf(14), (Bounds{33, 160, 37, 178}));
  for (int y = 160; y <= 178; ++y) EXPECT_EQ(at(35, y), 14) << y;
  EXPECT_EQ(at(34, 170), 0);
  EXPECT_EQ(lastPixel(), (Pixel{36, 161}));
}

TEST_F(GraphicsTest, ThePenStartsAtLastPointInTheDefaultColor) {
  console.setColor(9);
  graphics.pset({100, 100});
  graphics.drawString("R5 C3 D2");
  EXPECT_EQ(count(9), 5);
  EXPECT_EQ(boundsOf(9), (Bounds{100, 100, 104, 100}));
  EXPECT_EQ(count(3), 3);
  EXPECT_EQ(boundsOf(3), (Bounds{105, 100, 105, 102}));
  EXPECT_EQ(lastPixel(), (Pixel{105, 102}));
}

TEST_F(GraphicsTest, PenStrokesOffTheScreenAreClipped) {
  graphics.drawString("BM0,479 BL30000 C2 R30000 R30000 BM 700,-5 C3 D32767 D32767");
  EXPECT_EQ(boundsOf(2), (Bounds{0, 479, 639, 479}));
  EXPECT_EQ(count(2), 640);
  EXPECT_EQ(count(3), 0);
  EXPECT_EQ(lastPixel(), (Pixel{700, 65529}));
}

TEST_F(GraphicsTest, AMalformedDrawStringIsIllegalAndDrawsNothing) {
  graphics.pset({7, 7});
  for (const char* text : {"BM10,10 R5 X", "M10 R5", "C16 R5", "R40000"}) {
    expectIllegal([&] { graphics.drawString(text); }, text);
  }
  EXPECT_EQ(count(15), 1);
  EXPECT_EQ(lastPixel(), (Pixel{7, 7}));
}

// --- Blanking ---------------------------------------------------------------------------

// The frame blanks only what its writers mark as drawn: each way of drawing, alone on a
// blank screen and anywhere on it, is blanked whole by the next clear.
TEST_F(GraphicsTest, EveryDrawingIsBlankedWholeByTheNextClear) {
  struct Case {
    const char* what;
    void (*draw)(GraphicsScreen&, TextConsole&);
  };
  const Case cases[] = {
      {"a solid horizontal line",
       [](GraphicsScreen& g, TextConsole&) {
         g.drawLine({3, 100}, {600, 100}, 5);
       }},
      {"a solid vertical line",
       [](GraphicsScreen& g, TextConsole&) {
         g.drawLine({630, 470}, {630, 2}, 6);
       }},
      {"a slanted dashed line",
       [](GraphicsScreen& g, TextConsole&) {
         g.drawLine({-50, 10}, {700, 400}, 7, LineKind::Line, 0xF0F0);
       }},
      {"a box",
       [](GraphicsScreen& g, TextConsole&) {
         g.drawLine({70, 60}, {500, 300}, 9, LineKind::Box);
       }},
      {"a filled box",
       [](GraphicsScreen& g, TextConsole&) {
         g.drawLine({129, 1}, {450, 77}, 10, LineKind::FilledBox);
       }},
      {"a circle partly off the screen",
       [](GraphicsScreen& g, TextConsole&) {
         g.drawCircle({620, 30}, 90, 11);
       }},
      {"an ellipse",
       [](GraphicsScreen& g, TextConsole&) {
         g.drawEllipse({320, 240}, 200, 12, 0.3f);
       }},
      {"an arc",
       [](GraphicsScreen& g, TextConsole&) {
         g.drawArc({100, 400}, 70, 13, 0.5f, 4.0f, 1.2f);
       }},
      {"a fill of the whole screen",
       [](GraphicsScreen& g, TextConsole&) {
         g.paint({400, 300}, 14, 15);
       }},
      {"a fill inside a circle",
       [](GraphicsScreen& g, TextConsole&) {
         g.drawCircle({500, 200}, 60, 15);
         g.paint({500, 200}, 3, 15);
       }},
      {"a tiled fill",
       [](GraphicsScreen& g, TextConsole&) {
         g.paintTile({10, 10}, Tile{0x81, 0x42, 0x24, 0x18}, 15);
       }},
      {"an image put elsewhere",
       [](GraphicsScreen& g, TextConsole&) {
         g.drawLine({0, 0}, {40, 30}, 4, LineKind::FilledBox);
         const ImageBuffer image = g.getImage({0, 0}, {40, 30});
         g.drawLine({0, 0}, {40, 30}, 0, LineKind::FilledBox);
         g.putImage({100, 440}, image);  // across two runs of 64 pixels
       }},
      {"text",
       [](GraphicsScreen&, TextConsole& c) {
         c.setColor(14);
         c.locate(17, 71);
         c.printText("a run of text that wraps");
         c.locate(3, 5);
         c.printText("x");
       }},
  };
  const int pixels = frame.width() * frame.height();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frame.clear();
    c.draw(graphics, console);
    EXPECT_LT(count(0), pixels) << "nothing was drawn";
    frame.clear();
    EXPECT_EQ(count(0), pixels) << "pixels outlived the clear";
  }
}

}  // namespace
}  // namespace cuchilla

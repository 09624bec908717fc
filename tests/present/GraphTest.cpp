// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <set>

#include "entry/Readings.h"
#include "present/Graph.h"
#include "reduction/Reduction.h"
#include "support/Harness.h"

namespace cuchilla {
namespace {

using testing::Harness;
using testing::slice;

constexpr int kHatch = 9;

// A reduced test on the results window, as the menu leaves it before choice 2.
void prepare(Harness& h, std::vector<float> radii, std::vector<float> readings, float y = 1,
             float diameter = 200, float focalLength = 1000) {
  h.console.setScreenMode(ScreenMode::Graphics);
  h.graphics.setWindow(0, -24, 255, 175, false);
  h.test.setup.diameter = diameter;
  h.test.setup.focalLength = focalLength;
  h.test.setup.conicConstant = -1;
  h.test.setup.zoneCount = static_cast<float>(radii.size());
  for (std::size_t i = 0; i < radii.size(); ++i) {
    h.test.zones(static_cast<int>(i) + 1, OuterRadius) = radii[i];
    h.test.zones(static_cast<int>(i) + 1, ObservedReading) = readings[i];
  }
  h.test.wavesPerMm = kWavesPerMm;
  h.test.yMagnification = y;
  reduce(h.test);
}

// Pixel columns holding a hatch line at pixel row `y`.
std::set<int> hatchColumns(const Harness& h, int y) {
  std::set<int> columns;
  for (int x = 0; x < 640; ++x)
    if (h.frame.pixel(x, y) == kHatch) columns.insert(x);
  return columns;
}

TEST(Graph, WorkedExampleHatchHas129LinesEndingAtTheCenterLevel) {
  Harness h("x");
  prepare(h, {40, 70, 100}, {0, 1.2f, 2.6f});
  showGraph(h.session);
  const std::set<int> columns = hatchColumns(h, 300);
  EXPECT_EQ(columns.size(), 129u);
  EXPECT_EQ(*columns.begin(), 0);
  EXPECT_EQ(*columns.rbegin(), 634);  // x = 253.126
  // y = 80 lies on pixel row 229: every line rises from row 421 to row 229, no higher.
  for (int x : columns) {
    EXPECT_EQ(h.frame.pixel(x, 421), kHatch) << x;
    EXPECT_EQ(h.frame.pixel(x, 229), kHatch) << x;
    EXPECT_NE(h.frame.pixel(x, 228), kHatch) << x;
  }
  EXPECT_EQ(hatchColumns(h, 228).size(), 0u);
}

TEST(Graph, WorkedExampleBoundariesLabelsAndTones) {
  Harness h("x");
  prepare(h, {40, 70, 100}, {0, 1.2f, 2.6f});
  showGraph(h.session);
  // Zone boundaries at x = 101.4, 178.2 and 255: pixel columns 254, 447 and 639.
  for (int x : {254, 447, 639}) EXPECT_EQ(h.frame.pixel(x, 200), 7) << x;
  EXPECT_EQ(h.cells(2, 1, 1), "0");
  EXPECT_EQ(h.cells(2, 31, 32), "40");
  EXPECT_EQ(h.cells(2, 55, 56), "70");
  EXPECT_EQ(h.cells(2, 78, 80), "100");
  EXPECT_EQ(h.tones(),
            "1000 1\n1500 1\n2000 1\n2500 1\n3000 1\n1000 1\n1500 1\n2000 1\n2500 1\n3000 1\n");
  EXPECT_TRUE(h.test.onGraphScreen);
  EXPECT_EQ(h.console.color(), 14);
}

TEST(Graph, LambdaGlyphsStandInTheBlankCellsOfTheErrorLine) {
  Harness h("x");
  prepare(h, {40, 70, 100}, {0, 1.2f, 2.6f});
  showGraph(h.session);
  // Columns 24-25, 36-37 and 67-68 of row 28 (pixel rows 432..447) hold yellow strokes.
  for (int column : {24, 36, 67}) {
    int yellow = 0;
    for (int y = 432; y < 448; ++y)
      for (int x = (column - 1) * 8; x < (column + 1) * 8; ++x) yellow += h.frame.pixel(x, y) == 14;
    EXPECT_GT(yellow, 8) << column;
  }
}

struct HeaderCase {
  float diameter, focalLength, y;
  int row;
  const char* text;  // from column 5
};

class GraphHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(GraphHeader, ShowsTheMirrorData) {
  const HeaderCase& c = GetParam();
  Harness h("x");
  prepare(h, {40, 70, 100}, {0, 1.2f, 2.6f}, c.y, c.diameter, c.focalLength);
  showGraph(h.session);
  EXPECT_EQ(slice(h.row(c.row), 4, decodeUtf8(c.text).size()), c.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, GraphHeader,
                         ::testing::Values(HeaderCase{200, 1000, 1, 5, "(F/5)"},
                                           HeaderCase{150, 1234, 1, 5, "(F/8.22)"},
                                           HeaderCase{200, 1500, 1, 5, "(F/7.5)"},
                                           HeaderCase{200, 1000, 4, 6, "Y = 4 "},
                                           HeaderCase{200, 1000, 4, 11, "↕ λ / .4 "}));

TEST(Graph, NegativeMagnificationShowsAbsoluteFigures) {
  Harness h("x");
  prepare(h, {40, 70, 100}, {0, 1.2f, 2.6f}, -1);
  ASSERT_EQ(h.test.lambdaFraction, -3.4f);
  showGraph(h.session);
  EXPECT_EQ(slice(h.row(28), 38, 5), " 3.4 ");
  EXPECT_EQ(slice(h.row(28), 69, 6), " 1.71 ");
}

TEST(Graph, NoErrorLineWhenTheProfileDoesNotCloseAtTheEdge) {
  Harness h("x");
  prepare(h, {40, 70, 100}, {0, 1.2f, 2.6f});
  h.test.runningHeight = 0.015f;  // |runningHeight / Y| not below 0.015
  showGraph(h.session);
  EXPECT_EQ(h.row(28), std::string(80, ' '));
  EXPECT_EQ(h.tones(), "");
}

// Labels that would fall off the screen are moved to where they fit whole on row 2.
struct LabelCase {
  float radius, graphXScale;
  int column;
};

class LabelColumn : public ::testing::TestWithParam<LabelCase> {};

TEST_P(LabelColumn, FitsWholeOnTheRow) {
  EXPECT_EQ(labelColumn(GetParam().radius, GetParam().graphXScale), GetParam().column);
}

INSTANTIATE_TEST_SUITE_P(Cases, LabelColumn,
                         ::testing::Values(LabelCase{40, 2.56f, 31}, LabelCase{70, 2.56f, 55},
                                           LabelCase{100, 2.56f, 78}, LabelCase{0.5f, 2.56f, 1},
                                           LabelCase{3, 0.512f, 1}, LabelCase{-10, 2.56f, 1},
                                           LabelCase{120, 2.56f, 78}, LabelCase{1e30f, 2.56f, 76}));

TEST(Graph, SmallFirstRadiusStillDrawsTheGraph) {
  Harness h("x");
  prepare(h, {0.5f, 100}, {0, 0});
  showGraph(h.session);
  EXPECT_EQ(h.cells(2, 1, 2), ".5");
  EXPECT_EQ(h.cells(2, 78, 80), "100");
}

TEST(Graph, RadiiThatDoNotGrowGetOneHatchLineAndTheNextZoneFollows) {
  Harness h("x");
  prepare(h, {120, 100}, {0, 0.5f});
  showGraph(h.session);
  EXPECT_EQ(h.cells(2, 78, 80), "100");
  // Zone 2 runs from x = 307.2 back to 256: its single first line is off the screen.
  EXPECT_FALSE(hatchColumns(h, 415).empty());
}

TEST(Graph, ZoneOfWidthZeroEndsAtOnceWithoutDividing) {
  Harness h("x");
  prepare(h, {40, 40, 100}, {0, 0.1f, 2.6f});
  EXPECT_EQ(h.test.zones(2, ZoneWidth), 0);
  showGraph(h.session);
  EXPECT_EQ(h.test.zones(2, PlotHeight), h.test.zones(1, Height) + 80);
  EXPECT_FALSE(hatchColumns(h, 415).empty());
}

}  // namespace
}  // namespace cuchilla

namespace cuchilla {
namespace {

TEST(Graph, InnerRadiusFarLeftOfTheScreenRunsTheLevelThroughToTheVisibleLines) {
  testing::Harness h("x");
  prepare(h, {-1e6f, 100}, {0, 0.5f});
  showGraph(h.session);
  // Zone 2 runs from x = -2.56e6 to 256: only the lines on the screen are drawn.
  // Every line starts on y = 0, pixel row 421.
  EXPECT_GT(hatchColumns(h, 421).size(), 100u);
  EXPECT_EQ(slice(h.row(2), 0, 8), "-1000000");
}

}  // namespace
}  // namespace cuchilla

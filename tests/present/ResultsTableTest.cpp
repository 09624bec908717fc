// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "display/NumberFormat.h"
#include "present/ResultsTable.h"
#include "support/Harness.h"

namespace cuchilla {
namespace {

using testing::Harness;

struct RoundingCase {
  float value;
  const char* shown;
};

class TableValue : public ::testing::TestWithParam<RoundingCase> {};

TEST_P(TableValue, RoundsHalfUpOnTheValueBeforeThePattern) {
  EXPECT_EQ(formatUsing("###.###", tableValue(GetParam().value)), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TableValue,
    ::testing::Values(RoundingCase{-0.0004f, "  0.000"}, RoundingCase{-0.0006f, " -0.001"},
                      RoundingCase{0.0006f, "  0.001"}, RoundingCase{0.63525f, "  0.635"},
                      RoundingCase{1000, "%1000.000"}, RoundingCase{-100, "%-100.000"}));

TEST(ResultsTable, TwoZonesFillTwoRowsOfEachBlockUnderAllHeaders) {
  Harness h("x");
  h.console.setScreenMode(ScreenMode::Graphics);
  h.graphics.setWindow(0, -24, 255, 175, false);
  h.test.setup.zoneCount = 2;
  h.test.zones(1, OuterRadius) = 50;
  h.test.zones(2, OuterRadius) = 100;
  h.test.zones(3, OuterRadius) = 150;  // beyond the zone count
  h.test.correction = 0.25f;
  showResultsTable(h.session);
  for (int k = 1; k <= 6; ++k) {
    EXPECT_NE(h.cells(2, 11 * k - 3, 11 * k + 3), std::string(7, ' ')) << k;
    EXPECT_NE(h.cells(16, 11 * k - 3, 11 * k + 3), std::string(7, ' ')) << k;
  }
  EXPECT_EQ(h.cells(4, 8, 14), " 50.000");
  EXPECT_EQ(h.cells(5, 8, 14), "100.000");
  EXPECT_EQ(h.row(6), std::string(80, ' '));
  EXPECT_EQ(h.cells(18, 19, 25), "  0.250");
  EXPECT_EQ(h.cells(19, 19, 25), "  0.250");
  EXPECT_EQ(h.row(20), std::string(80, ' '));
  // The frame: world (10, 174)-(239, -8) and the line at y = 83.
  EXPECT_EQ(h.frame.pixel(25, 2), 10);
  EXPECT_EQ(h.frame.pixel(599, 440), 10);
  EXPECT_EQ(h.frame.pixel(300, 221), 10);
}

}  // namespace
}  // namespace cuchilla

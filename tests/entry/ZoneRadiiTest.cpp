// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "entry/ZoneRadii.h"
#include "support/Harness.h"

namespace cuchilla {
namespace {

using testing::Harness;
using testing::slice;
using testing::snapRow;

struct RadiiCase {
  float diameter;
  int zones;
  std::vector<const char*> listed;  // columns 14..30 of rows 8.. of the list
  std::vector<float> stored;        // after an ENTER for every zone
};

class SuggestedRadii : public ::testing::TestWithParam<RadiiCase> {};

TEST_P(SuggestedRadii, AreListedAndTakenOnEnter) {
  const RadiiCase& c = GetParam();
  std::string keys = "{snap list}";
  for (int i = 0; i < c.zones; ++i) keys += "\n";
  Harness h(keys);
  h.console.setScreenMode(ScreenMode::Graphics);
  h.test.setup.diameter = c.diameter;
  h.test.setup.zoneCount = static_cast<float>(c.zones);
  enterZoneRadii(h.session);
  for (int i = 0; i < c.zones; ++i) {
    EXPECT_EQ(slice(snapRow(h.dir, "list", 8 + i), 13, 17), c.listed[i]) << "zone " << i + 1;
    EXPECT_EQ(h.test.zones(i + 1, OuterRadius), c.stored[i]) << "zone " << i + 1;
  }
  EXPECT_EQ(slice(snapRow(h.dir, "list", 5), 14, 28), "Radios externos aconsejados:");
  EXPECT_EQ(slice(snapRow(h.dir, "list", 25), 0, 32), "      Radio ext. zona  1 = mm. ?");
}

INSTANTIATE_TEST_SUITE_P(
    Examples, SuggestedRadii,
    ::testing::Values(RadiiCase{200,
                                4,
                                {" Zona  1:  mm. 44", " Zona  2:  mm. 66", " Zona  3:  mm. 84",
                                 " Zona  4:  mm.100"},
                                {44, 66, 84, 100}},
                      RadiiCase{200,
                                5,
                                {" Zona  1:  mm. 38", " Zona  2:  mm. 58", " Zona  3:  mm. 74",
                                 " Zona  4:  mm. 87", " Zona  5:  mm.100"},
                                {38, 58, 74, 87, 100}},
                      RadiiCase{153,
                                3,
                                {" Zona  1:  mm. 40", " Zona  2:  mm. 60", " Zona  3:  mm. 77"},
                                {40, 60, 77}}));

TEST(ZoneRadii, TypedValuesAreStoredAsTyped) {
  Harness h("52.5\n-10\n0\n");
  h.console.setScreenMode(ScreenMode::Graphics);
  h.test.setup.diameter = 200;
  h.test.setup.zoneCount = 3;
  h.test.zones(4, OuterRadius) = 999;  // beyond the zone count: untouched
  enterZoneRadii(h.session);
  EXPECT_EQ(h.test.zones(1, OuterRadius), 52.5f);
  EXPECT_EQ(h.test.zones(2, OuterRadius), -10.0f);
  EXPECT_EQ(h.test.zones(3, OuterRadius), 100.0f);  // a typed 0 is the suggestion
  EXPECT_EQ(h.test.zones(4, OuterRadius), 999.0f);
}

TEST(ZoneRadii, TenZonesFillRowsEightToSeventeen) {
  Harness h("{snap list}\n\n\n\n\n\n\n\n\n\n");
  h.console.setScreenMode(ScreenMode::Graphics);
  h.test.setup.diameter = 200;
  h.test.setup.zoneCount = 10;
  enterZoneRadii(h.session);
  EXPECT_EQ(slice(snapRow(h.dir, "list", 17), 13, 17), " Zona 10:  mm.100");
  EXPECT_EQ(slice(snapRow(h.dir, "list", 20), 3, 57),
            " ( Para introducir estos valores digitar 10 veces ENTER )");
}

}  // namespace
}  // namespace cuchilla

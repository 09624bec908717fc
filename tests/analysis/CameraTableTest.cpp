// SPDX-License-Identifier: GPL-3.0-or-later
// A few conditions of the camera table (CameraConditions.h) over a handful of mirrors, held
// to bounds the analysis meets, so that a change that loses accuracy on them is seen; the
// whole table is bench/photo_table (scripts/photo-table.sh).
#include <gtest/gtest.h>

#include "CameraConditions.h"

namespace cuchilla::analysis {
namespace {

const Condition& named(const std::string& name) {
  static const std::vector<Condition> all = cameraConditions();
  for (const Condition& c : all) {
    if (c.name == name) return c;
  }
  throw std::invalid_argument("no condition " + name);
}

TEST(CameraTable, ConditionsStayWithinTheirBounds) {
  struct Case {
    std::string condition;
    double p95, worst;  // micrometres
    double coverage;    // per cent of the zones read, at least (where held: the stated
                        // uncertainty does not yet take in a camera's effects)
  } cases[] = {
      {"clean baseline", 4, 6, 90},
      {"sRGB tone", 20, 30, -1},
      {"camera tilted 5 deg", 18, 25, -1},
      // A phone's own S-curve, found from the pictures.
      {"S-curve", 8, 12, -1},
      // Positions rounded as typed: the uncertainty the user gives them holds the error.
      {"positions typed to +-0.005 mm", 8, 10, 93},
      // A ghost reflection, found beside the disc and taken out of the light.
      {"ghost 3 %", 4, 6, 90},
      {"ghost 8 %", 5, 8, 90},
      // The rim's blur moves the outer rings' light inwards, and the knife's shadow blurred
      // is not its mean: both made up for through the target, by the series' edge width.
      {"blur 5 px", 5, 10, 93},
      // Fringes ringing out past the rim move its half-light crossing outwards: the
      // radius' uncertainty takes in the light they hold there.
      {"rim fringes 3 px", 6, 8, 93},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    const ConditionResult r = runCondition(named(c.condition), 5, 2027, 2);
    EXPECT_EQ(r.refusedMirrors, 0);
    EXPECT_EQ(r.refusedZones, 0);
    EXPECT_GT(r.zones, 10);
    EXPECT_LE(r.p95(), c.p95);
    EXPECT_LE(r.worst(), c.worst);
    if (c.coverage >= 0) {
      EXPECT_GE(r.coverage(), c.coverage);
    }
  }
}

TEST(CameraTable, TheSameMirrorsUnderEveryCondition) {
  // Mirror k is drawn from seed + k alone: the clean baseline and its noiseless twin read
  // the same zones, and a run repeated gives the same errors.
  const ConditionResult a = runCondition(named("clean baseline"), 3, 11, 3);
  const ConditionResult b = runCondition(named("clean baseline"), 3, 11, 1);
  const ConditionResult quiet = runCondition(named("noiseless"), 3, 11, 3);
  EXPECT_EQ(a.errors, b.errors);
  EXPECT_EQ(a.zones, quiet.zones);
  EXPECT_NE(a.errors, quiet.errors);
}

TEST(CameraTable, MirrorsReshapedAsTheConditionSays) {
  SeriesConditions c;
  c.focalRatio = 10;
  c.zoneCount = 10;
  c.hole = 0.25;
  std::mt19937 plain(5), reshaped(5);
  const SimulatedMirror before = randomMirror(plain);
  const SimulatedMirror m = conditionMirror(c, reshaped);
  EXPECT_EQ(m.diameter, before.diameter);
  EXPECT_DOUBLE_EQ(m.R, 20 * m.diameter);
  EXPECT_DOUBLE_EQ(m.surface.radiusOfCurvature, m.R);
  ASSERT_EQ(m.zones.count(), 10u);
  ASSERT_EQ(m.readings.size(), 10u);
  const double rim = m.diameter / 2;
  EXPECT_DOUBLE_EQ(m.zones.innerEdge, 0.25 * rim);
  EXPECT_DOUBLE_EQ(m.zones.edges.back(), rim);
  for (std::size_t i = 0; i < 10; ++i) {
    const double area = m.zones.outer(i) * m.zones.outer(i) - m.zones.inner(i) * m.zones.inner(i);
    EXPECT_NEAR(area, 0.9375 * rim * rim / 10, 1e-9 * rim * rim);
  }
  EXPECT_EQ(m.readings, Optics(m.surface, m.source).readings(m.zones));
  // Its series is drawn from the same draws as the mirror it reshapes.
  EXPECT_EQ(plain(), reshaped());
}

TEST(CameraTable, QuantilesOfTheErrors) {
  ConditionResult r;
  r.errors = {4, 1, 3, 2, 5};
  EXPECT_DOUBLE_EQ(r.median(), 3);
  EXPECT_DOUBLE_EQ(r.worst(), 5);
  EXPECT_DOUBLE_EQ(r.p95(), 4.8);
  r.zones = 8, r.covered = 6;
  EXPECT_DOUBLE_EQ(r.coverage(), 75);
}

}  // namespace
}  // namespace cuchilla::analysis

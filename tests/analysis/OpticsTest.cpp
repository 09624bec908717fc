// SPDX-License-Identifier: GPL-3.0-or-later
// The model of the test: the exact ray's offset at the knife, and the zones' readings.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/Optics.h"
#include "report/model/ReportReduction.h"

namespace cuchilla::analysis {
namespace {

Optics paraboloid(double R, Source source) {
  return Optics(Surface{R, -1, {}, {}}, source);
}

TEST(Reading, WideCentralZoneBalancesAtItsAreaWeightedNullNotAtItsMidPoint) {
  // Zone 1 from 0 to 40 mm of a 200 mm f/5 paraboloid, the source moving with the knife:
  // 3/5 (b^5 - a^5) / (b^3 - a^3) / 2R = 0.240 mm, where h^2 / 2R of its mid-point is 0.100.
  EXPECT_NEAR(paraboloid(2000, Source::Moving).reading(0, 40), 0.240, 0.0005);
  // The fixed source doubles it.
  EXPECT_NEAR(paraboloid(2000, Source::Fixed).reading(0, 40), 0.480, 0.001);
}

TEST(Reading, NarrowZonesOfAParaboloidAndASphereAreTheClassicOnes) {
  struct Case {
    double conic;
    Source source;
    double expected;  // for the zone 69.5 to 70.5 mm of R = 2000 mm
  } cases[] = {{-1, Source::Moving, 70.0 * 70 / 4000},
               {-1, Source::Fixed, 70.0 * 70 / 2000},
               {0, Source::Moving, 0},
               {0, Source::Fixed, 0}};
  for (const Case& c : cases) {
    const Optics optics(Surface{2000, c.conic, {}, {}}, c.source);
    // The exact trace differs from the paraxial value by terms of order h^4 / R^3.
    EXPECT_NEAR(optics.reading(69.5, 70.5), c.expected, 0.003) << c.conic;
  }
}

TEST(Rho, ChangesSideAtTheZonesNullAndIsZeroOnTheAxis) {
  const Optics optics = paraboloid(2000, Source::Moving);
  const double null = optics.reading(69.9, 70.1);
  EXPECT_GT(optics.rho(70, null - 0.1), 0);  // nearer the mirror: the point's own side
  EXPECT_LT(optics.rho(70, null + 0.1), 0);
  EXPECT_NEAR(optics.rho(70, null), 0, 1e-5);
  EXPECT_EQ(optics.rho(0, 0.3), 0);
  // A sphere with the source at its centre sends every ray back through it.
  const Optics sphere(Surface{1500, 0, {}, {}}, Source::Fixed);
  for (double r : {10.0, 50.0, 100.0}) EXPECT_NEAR(sphere.rho(r, 0), 0, 1e-9);
}

TEST(Surface, HeightsAddASmoothBumpThatMovesTheZonesItTilts) {
  const double R = 2000;
  // A bump 200 nm high centred on 60 mm: the zones on its rising side see a steeper
  // surface (their null nearer), those on its falling side a flatter one.
  std::vector<double> radii, heights;
  for (int i = 0; i <= 20; ++i) {
    const double r = 5.0 * i;
    radii.push_back(r);
    heights.push_back(200e-6 * std::exp(-std::pow((r - 60) / 10, 2)));
  }
  const Optics plain = paraboloid(R, Source::Moving);
  const Optics bumped(Surface{R, -1, radii, heights}, Source::Moving);
  EXPECT_NEAR(bumped.sag(60) - plain.sag(60), 200e-6, 1e-9);
  EXPECT_NEAR(bumped.sag(5) - plain.sag(5), 0, 1e-8);
  // Slope change s moves a zone's null by about -h s / ... : the rising side's slope is
  // positive, adding to the paraboloid's, so its normal crosses the axis nearer the mirror.
  EXPECT_LT(bumped.reading(50, 55), plain.reading(50, 55) - 0.01);
  EXPECT_GT(bumped.reading(65, 70), plain.reading(65, 70) + 0.01);
  EXPECT_NEAR(bumped.reading(10, 20), plain.reading(10, 20), 1e-4);
  // Flat on the axis, and the spline's slope is the derivative of its heights.
  EXPECT_NEAR(bumped.slope(0), 0, 1e-15);
  for (double r : {12.5, 47.0, 61.0, 88.0}) {
    EXPECT_NEAR(bumped.slope(r), (bumped.sag(r + 1e-4) - bumped.sag(r - 1e-4)) / 2e-4, 1e-9);
  }
}

TEST(Surface, TheReportOfTheModelsReadingsGivesBackTheSurfacesHeights) {
  // A bump a quarter wave high at 60 mm on a 200 mm f/5 paraboloid, read in 12 zones of
  // equal area: the report's profile about its best parabola shows it, high where it is
  // high, as simulate takes a reduced test's heights.
  const double R = 2000, wave = 560e-6;
  const auto bump = [](double r) { return 0.25 * std::exp(-std::pow((r - 60) / 12, 2)); };
  std::vector<double> radii, heights;
  for (int i = 0; i <= 40; ++i) {
    radii.push_back(2.5 * i);
    heights.push_back(wave * bump(2.5 * i));
  }
  const Optics optics(Surface{R, -1, radii, heights}, Source::Moving);
  Zones zones{0, {}};
  for (int i = 1; i <= 12; ++i) zones.edges.push_back(100 * std::sqrt(i / 12.0));
  report::TestInput in;
  in.origin = "bump";
  in.diameter = 200;
  in.radiusOfCurvature = R;
  in.edges = zones.edges;
  in.sets = {{"model", optics.readings(zones)}};
  const report::Report report = report::reduceReport(in);
  for (std::size_t i = 0; i < report.radii.size(); ++i) {
    // Within the best parabola's removal and the zones' mid-point radii.
    EXPECT_NEAR(report.profile[i], bump(report.radii[i]), 0.03) << report.radii[i];
  }
}

}  // namespace
}  // namespace cuchilla::analysis

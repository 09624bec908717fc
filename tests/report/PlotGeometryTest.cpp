// SPDX-License-Identifier: GPL-3.0-or-later
// The plot's layout (model/PlotGeometry) and the SVG drawn from it (writers/PlotSvg): every
// point where its value says, the grid's numbers on the same scale as the profile, and the
// SVG holding the geometry's profile and sets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "report/model/PlotGeometry.h"
#include "report/model/ReportReduction.h"
#include "report/writers/PlotSvg.h"

namespace cuchilla::report {
namespace {

// A 200 mm f/6 mirror with a hole of 15 mm, two sets.
TestInput twoSetsWithAHole() {
  TestInput in;
  in.origin = "hole.toml";
  in.diameter = 200;
  in.radiusOfCurvature = 2400;
  in.innerEdge = 15;
  in.edges = {38, 58, 74, 87, 100};
  in.sets = {{"set 1", {0.0033, 0.27, 0.61, 0.9767, 1.3433}},
             {"set 2", {0.01, 0.28, 0.60, 0.99, 1.35}}};
  return in;
}

TEST(PlotGeometry, EveryPointAndNumberOnTheScaleOfItsAxes) {
  for (const std::size_t sets : {1, 2}) {
    SCOPED_TRACE(std::to_string(sets) + " sets");
    TestInput in = twoSetsWithAHole();
    in.sets.resize(sets);
    const Report report = reduceReport(in);
    const PlotGeometry g = plotGeometry(report, true);
    const double nm = in.wavelengthNm;
    // The radius: r = 0 at the frame's left, the last edge at its right.
    auto x = [&](double r) { return g.left + (g.right - g.left) * r / in.edges.back(); };
    ASSERT_EQ(g.profile.size(), report.radii.size());
    ASSERT_EQ(g.zoneEdges.size(), report.radii.size());
    for (std::size_t j = 0; j < report.radii.size(); ++j) {
      EXPECT_NEAR(g.profile[j].x, x(report.radii[j]), 1e-9);
      EXPECT_NEAR(g.zoneEdges[j], x(report.radii[j]), 1e-9);
    }
    ASSERT_TRUE(g.holeRight.has_value());
    EXPECT_NEAR(*g.holeRight, x(15), 1e-9);
    // The height: one scale in nm through the zero line, for the profile, each set and
    // each numbered grid line; the waves' ticks on the same scale.
    double scale = 0;  // page points per nm, upwards
    for (std::size_t j = 0; j < report.profile.size(); ++j) {
      if (std::fabs(report.profile[j]) < 1e-6) continue;
      const double s = (g.zeroY - g.profile[j].y) / (report.profile[j] * nm);
      if (scale == 0) scale = s;
      EXPECT_NEAR(s, scale, 1e-9 * scale) << "point " << j;
    }
    ASSERT_GT(scale, 0);
    ASSERT_EQ(g.setLines.size(), sets > 1 ? sets : 0);
    for (std::size_t s = 0; s < g.setLines.size(); ++s) {
      for (std::size_t j = 0; j < report.radii.size(); ++j) {
        EXPECT_NEAR(g.setLines[s][j].y, g.zeroY - scale * report.sets[s].profile[j] * nm, 1e-9);
      }
    }
    ASSERT_GE(g.grid.size(), 3u);
    for (const PlotGridLine& line : g.grid) {
      EXPECT_NEAR(line.y, g.zeroY - scale * std::atof(line.number.text.c_str()), 1e-6)
          << line.number.text;
      EXPECT_GE(line.y, g.top);
      EXPECT_LE(line.y, g.bottom);
    }
    ASSERT_GE(g.waveTicks.size(), 3u);
    for (const PlotGridLine& tick : g.waveTicks) {
      EXPECT_NEAR(tick.y, g.zeroY - scale * nm * std::atof(tick.number.text.c_str()), 1e-6)
          << tick.number.text;
    }
    // Every line lies in the frame.
    std::vector<std::vector<PlotPoint>> lines = g.setLines;
    lines.push_back(g.profile);
    for (const auto& line : lines) {
      for (const PlotPoint& p : line) {
        EXPECT_GT(p.y, g.top);
        EXPECT_LT(p.y, g.bottom);
      }
    }
    // The tolerance panel below, a dot for each zone, red where the report says outside.
    ASSERT_TRUE(g.band.has_value());
    EXPECT_GT(g.band->top, g.bottom);
    EXPECT_LT(g.band->bottom, g.height);
    ASSERT_EQ(g.band->readings.size(), report.zones.size());
    for (std::size_t i = 0; i < report.zones.size(); ++i) {
      EXPECT_NEAR(g.band->readings[i].at.x, x(report.zones[i].h), 1e-9);
      EXPECT_EQ(g.band->readings[i].inside, report.zones[i].inside);
    }
    EXPECT_FALSE(plotGeometry(report, false).band.has_value());
  }
}

// The points of an SVG path's data ("M x y L x y ...").
std::vector<PlotPoint> pathPoints(const std::string& d) {
  std::vector<PlotPoint> points;
  const std::regex pair(R"([ML] (-?[0-9.]+) (-?[0-9.]+))");
  for (auto it = std::sregex_iterator(d.begin(), d.end(), pair); it != std::sregex_iterator(); ++it)
    points.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
  return points;
}

TEST(PlotSvg, TheGeometrysProfileSetsAndTextsInOneDocument) {
  TestInput in = twoSetsWithAHole();
  in.origin = "a<b>&\"c\".toml";
  const Report report = reduceReport(in);
  const PlotGeometry g = plotGeometry(report);
  PlotTexts texts;
  texts.radius = "radio (%s)";
  const std::string svg = plotSvg(g, plotLines(report, texts));
  EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"900\" height=\"560\"", 0),
            0u)
      << svg.substr(0, 200);
  // One path per set and the profile's, nothing else a path.
  std::vector<std::string> paths;
  const std::regex path("<path ([^>]*)/>");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), path); it != std::sregex_iterator();
       ++it)
    paths.push_back((*it)[1]);
  ASSERT_EQ(paths.size(), 3u);
  std::smatch d;
  ASSERT_TRUE(std::regex_search(paths[2], d, std::regex("id=\"profile\" d=\"([^\"]*)\"")));
  const std::vector<PlotPoint> profile = pathPoints(d[1]);
  ASSERT_EQ(profile.size(), g.profile.size());
  for (std::size_t j = 0; j < profile.size(); ++j) {
    EXPECT_NEAR(profile[j].x, g.profile[j].x, 0.005);
    EXPECT_NEAR(profile[j].y, g.profile[j].y, 0.005);
  }
  for (std::size_t s = 0; s < 2; ++s) {
    ASSERT_TRUE(std::regex_search(paths[s], d, std::regex("d=\"([^\"]*)\"")));
    const std::vector<PlotPoint> set = pathPoints(d[1]);
    ASSERT_EQ(set.size(), g.setLines[s].size());
    for (std::size_t j = 0; j < set.size(); ++j) EXPECT_NEAR(set[j].y, g.setLines[s][j].y, 0.005);
  }
  // The texts filled in and escaped; the caller's words where it gives them.
  // The title leads with the surface P-V that the curve shows, the wavefront's beside it.
  char title[160];
  std::snprintf(title, sizeof title,
                ">surface P-V %.3f waves (wavefront %.3f), best parabola: "
                "a&lt;b&gt;&amp;&quot;c&quot;.toml<",
                report.bestParabolaSurfaceWaves, 2 * report.bestParabolaSurfaceWaves);
  EXPECT_NE(svg.find(title), std::string::npos) << title;
  EXPECT_NE(svg.find(">radio (mm)<"), std::string::npos);
  // The details name the mirror first (a plot kept on its own says what it shows).
  EXPECT_NE(svg.find(">mirror 200 mm, R 2400 mm   chord 1/"), std::string::npos);
  EXPECT_NE(svg.find("   2 sets   560 nm<"), std::string::npos);
  EXPECT_NE(svg.find(">the averaged readings<"), std::string::npos);
  EXPECT_NE(svg.find(">each set on its own<"), std::string::npos);
  EXPECT_EQ(svg.find("clipPath"), std::string::npos);  // no tolerance panel asked for
  const std::string withBand = plotSvg(plotGeometry(report, true), plotLines(report, texts));
  EXPECT_NE(withBand.find("height=\"890\""), std::string::npos);
  EXPECT_NE(withBand.find("the Millies-Lacroix tolerance shaded<"), std::string::npos);
}

}  // namespace
}  // namespace cuchilla::report

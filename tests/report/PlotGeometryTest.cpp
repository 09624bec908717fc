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
#include <vector>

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
  EXPECT_NE(svg.find(">mirror 200 mm, R 2400 mm<"), std::string::npos);
  EXPECT_NE(svg.find(">chord 1/"), std::string::npos);
  EXPECT_NE(svg.find("   2 sets   560 nm<"), std::string::npos);
  EXPECT_NE(svg.find(">the averaged readings<"), std::string::npos);
  EXPECT_NE(svg.find(">each set on its own<"), std::string::npos);
  EXPECT_EQ(svg.find("clipPath"), std::string::npos);  // no tolerance panel asked for
  const std::string withBand = plotSvg(plotGeometry(report, true), plotLines(report, texts));
  EXPECT_NE(withBand.find("height=\"890\""), std::string::npos);
  EXPECT_NE(withBand.find("the Millies-Lacroix tolerance shaded<"), std::string::npos);
}

// The plot's texts in Spanish, the catalog's (po/es.po), whose lines are the longer.
PlotTexts spanishTexts() {
  PlotTexts texts;
  texts.title = "superficie P-V %.3f ondas (frente de onda %.3f), mejor parábola: %s";
  texts.figures = "frente de onda P-V %.3f ondas (%s), RMS %.3f ondas (%s), Strehl %.3f";
  texts.mirror = "espejo %g %s, R %g %s";
  texts.detailsOne = "cuerda %s   cónica ajustada %s   %zu serie   %g nm";
  texts.detailsMany = "cuerda %s   cónica ajustada %s   %zu series   %g nm";
  texts.readings = "las lecturas";
  texts.averaged = "las lecturas promediadas";
  texts.eachSet = "cada serie por separado";
  texts.radius = "radio (%s)";
  texts.nmAxis = "error de superficie (nm)";
  texts.wavesAxis = "error de superficie (ondas de %g nm)";
  texts.bandCaption =
      "lecturas respecto al foco de la banda (%s), la tolerancia de Millies-Lacroix sombreada";
  texts.bandRadius = "radio de zona h (%s)";
  return texts;
}

// Every text of the plot (and the legend's sample lines, and the frames) as the box it takes.
struct NamedBox {
  std::string name;
  PlotBox box;
};
std::vector<NamedBox> plotBoxes(const PlotGeometry& g, const PlotLines& lines) {
  std::vector<NamedBox> boxes;
  auto text = [&](const std::string& name, PlotPoint at, double align, double size,
                  const std::string& words, bool bold = false, bool turned = false) {
    boxes.push_back(
        {name + " \"" + words + "\"", plotTextBox(at, align, size, words, bold, turned)});
  };
  auto numbers = [&](const std::string& name, const std::vector<PlotNumber>& all) {
    for (const PlotNumber& n : all) text(name, {n.x, n.y}, n.align, kPlotNumberSize, n.text);
  };
  auto grid = [&](const std::string& name, const std::vector<PlotGridLine>& all) {
    for (const PlotGridLine& line : all) numbers(name, {line.number});
  };
  boxes.push_back({"the frame", {g.left, g.top, g.right, g.bottom}});
  text("title", g.title, 0, lines.titleSize, lines.title, true);
  text("figures", g.figures, 0, kPlotTextSize, lines.figures);
  text("mirror", g.mirror, 0, kPlotTextSize, lines.mirror);
  text("details", g.details, 0, kPlotTextSize, lines.details);
  text("radius' name", g.radiusName, 0.5, kPlotTextSize, lines.radius);
  text("nm axis' name", g.nmName, 0.5, kPlotTextSize, lines.nmAxis, false, true);
  text("waves axis' name", g.wavesName, 0.5, kPlotTextSize, lines.wavesAxis, false, true);
  numbers("radius number", g.radiusNumbers);
  grid("nm number", g.grid);
  grid("waves number", g.waveTicks);
  auto legend = [&](const std::string& name, const PlotGeometry::LegendLine& line,
                    const std::string& words) {
    boxes.push_back(
        {name + "'s line", {g.legendFrom, line.lineY - 1.5, g.legendTo, line.lineY + 1.5}});
    text(name, {g.legendText, line.textY}, 0, kPlotNumberSize, words);
  };
  legend("legend", g.readingsLegend, lines.legend);
  if (!g.setLines.empty()) legend("sets' legend", g.setsLegend, lines.setsLegend);
  if (g.band) {
    boxes.push_back({"the band's frame", {g.left, g.band->top, g.right, g.band->bottom}});
    text("band's caption", g.band->caption, 0, kPlotTextSize, lines.bandCaption);
    text("band's radius name", g.band->radiusName, 0.5, kPlotTextSize, lines.bandRadius);
    numbers("band's radius number", g.band->radiusNumbers);
    grid("band's number", g.band->grid);
  }
  return boxes;
}

// No text runs into another, or into a frame, or off the page, in either language, with one
// set or several, the test dated or not, the tolerance panel or not: the mirror, its date and
// the reduction's details make a long line ("mirror 200 mm, R 2000 mm   2027-01-03 22:28:23
// chord 1/0.1   best-fit conic -11.250   2 sets   550 nm" ran into the legend).
// A perfect paraboloid's figures are 1/∞ of a wave, never "1/0.0".
TEST(PlotSvg, APerfectMirrorsFiguresAreOneInInfinity) {
  TestInput in = twoSetsWithAHole();
  in.sets.resize(1);
  double inner = in.innerEdge;
  for (std::size_t z = 0; z < in.edges.size(); ++z) {
    const double h = (inner + in.edges[z]) / 2;  // the mid-point, as the report takes it
    in.sets[0].values[z] = h * h / (2 * in.radiusOfCurvature);
    inner = in.edges[z];
  }
  const Report report = reduceReport(in);
  ASSERT_LT(report.bestParabolaSurfaceWaves, 1e-9);
  const std::string svg =
      plotSvg(plotGeometry(report, false), plotLines(report, translatedPlotTexts(1)));
  EXPECT_NE(svg.find("waves (1/∞), RMS 0.000 waves (1/∞)"), std::string::npos) << svg;
  EXPECT_NE(svg.find(">chord 1/∞   "), std::string::npos) << svg;
  EXPECT_EQ(svg.find("1/0.0"), std::string::npos) << svg;
}

TEST(PlotGeometry, NoTextOverlapsAnotherOrLeavesThePage) {
  struct Case {
    const char* name;
    std::size_t sets;
    bool dated, tolerance, spanish;
    const char* origin;
  };
  const char* const record = "2027-01-03T22-28-23.json";
  const char* const path =
      "/home/someone/espejos/el de 200 mm, f/5, de la agrupación/"
      "pruebas de diciembre/2027-01-03T22-28-23.json";
  const Case cases[] = {
      {"two sets, dated, with the band, in English", 2, true, true, false, record},
      {"two sets, dated, in Spanish", 2, true, false, true, record},
      {"two sets, dated, with the band, in Spanish", 2, true, true, true, record},
      {"one set, dated, in English", 1, true, false, false, record},
      {"one set, undated, with the band, in Spanish", 1, false, true, true, record},
      {"a long path, in Spanish", 2, true, false, true, path},
      {"a long path, in English", 1, true, true, false, path},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestInput in = twoSetsWithAHole();
    in.origin = c.origin;
    in.diameter = 200;
    in.radiusOfCurvature = 2000;
    in.wavelengthNm = 550;
    in.sets.resize(c.sets);
    if (c.dated) in.date = TestDate{2027, 1, 3, 22, 28, 23, true, 60};
    const Report report = reduceReport(in);
    const PlotGeometry g = plotGeometry(report, c.tolerance);
    const PlotLines lines = plotLines(report, c.spanish ? spanishTexts() : PlotTexts{});
    EXPECT_EQ(lines.mirror.find("2027-01-03 22:28:23") != std::string::npos, c.dated);
    // The title keeps the end of the test's name, its file's name, however long its path.
    EXPECT_NE(lines.title.find("2027-01-03T22-28-23.json"), std::string::npos) << lines.title;
    EXPECT_GE(lines.titleSize, kPlotNumberSize);
    const std::vector<NamedBox> boxes = plotBoxes(g, lines);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      const PlotBox& b = boxes[i].box;
      EXPECT_TRUE(b.left >= 0 && b.top >= 0 && b.right <= g.width && b.bottom <= g.height)
          << boxes[i].name << " leaves the page: " << b.left << " " << b.top << " " << b.right
          << " " << b.bottom;
      for (std::size_t j = i + 1; j < boxes.size(); ++j) {
        EXPECT_FALSE(b.overlaps(boxes[j].box)) << boxes[i].name << " overlaps " << boxes[j].name;
      }
    }
  }
}

TEST(PlotGeometry, ATextsBoxFromItsBaselineAlignmentSizeAndCharacters) {
  // Left-aligned, centred and right-aligned about x = 100; a character of UTF-8 ("ó") counts
  // once; bold is wider; turned, the box stands upright about its point.
  const PlotBox left = plotTextBox({100, 50}, 0, 10, "abcd");
  EXPECT_DOUBLE_EQ(left.left, 100);
  EXPECT_DOUBLE_EQ(left.right, 100 + 4 * 6);
  EXPECT_DOUBLE_EQ(left.top, 42);
  EXPECT_DOUBLE_EQ(left.bottom, 52.5);
  const PlotBox centred = plotTextBox({100, 50}, 0.5, 10, "cónica");
  EXPECT_DOUBLE_EQ(centred.right - centred.left, 6 * 6);
  EXPECT_DOUBLE_EQ(centred.left + centred.right, 200);
  const PlotBox right = plotTextBox({100, 50}, 1, 10, "ab", true);
  EXPECT_DOUBLE_EQ(right.right, 100);
  EXPECT_DOUBLE_EQ(right.left, 100 - 2 * 6.6);
  const PlotBox turned = plotTextBox({20, 300}, 0.5, 10, "abcd", false, true);
  EXPECT_DOUBLE_EQ(turned.bottom - turned.top, 4 * 6);
  EXPECT_DOUBLE_EQ(turned.top + turned.bottom, 600);
  EXPECT_LT(turned.left, 20);
  EXPECT_GT(turned.right, 20);
  // Boxes that only touch do not overlap; one corner inside does.
  EXPECT_FALSE((PlotBox{0, 0, 10, 10}.overlaps({10, 0, 20, 10})));
  EXPECT_TRUE((PlotBox{0, 0, 10, 10}.overlaps({9, 9, 20, 20})));
  EXPECT_FALSE((PlotBox{0, 0, 10, 10}.overlaps({0, 11, 10, 20})));
}

}  // namespace
}  // namespace cuchilla::report

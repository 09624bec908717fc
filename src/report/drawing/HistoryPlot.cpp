// SPDX-License-Identifier: GPL-3.0-or-later
// The plots over several tests of one mirror: the history (every test's profile overlaid,
// the newest bold, and each figure against the date) and the comparison of two tests (both
// profiles, and the glass taken off from one to the other).
#include "report/drawing/HistoryPlot.h"

#include <algorithm>
#include <cmath>

#include "report/drawing/Drawing.h"
#include "report/messages/Messages.h"
#include "report/model/Axes.h"

namespace cuchilla::report {

namespace {

// A rectangle of the page and the ranges it shows.
struct Panel {
  double left, top, right, bottom;
  double xLow = 0, xHigh = 1, yLow = 0, yHigh = 1;

  double x(double v) const { return left + (right - left) * (v - xLow) / (xHigh - xLow); }
  double y(double v) const { return bottom - (bottom - top) * (v - yLow) / (yHigh - yLow); }

  // The vertical range over values, widened by a tenth each way (and to at least `least`).
  void fitY(const std::vector<double>& values, double least) {
    yLow = std::min(0.0, *std::min_element(values.begin(), values.end()));
    yHigh = std::max(0.0, *std::max_element(values.begin(), values.end()));
    if (yHigh - yLow < least) {
      yHigh += least / 2;
      yLow -= least / 2;
    }
    const double span = yHigh - yLow;
    yHigh += span * 0.1;
    yLow -= span * 0.1;
  }
};

void setColour(cairo_t* cr, double r, double g, double b, double a = 1) {
  cairo_set_source_rgba(cr, r, g, b, a);
}

// The frame, the grid across at round values with their numbers on the left, zero, and
// the name of the vertical axis.
void drawFrame(cairo_t* cr, const Panel& p, const std::string& yName, bool xNumbers,
               const std::string& xName) {
  cairo_set_font_size(cr, 10);
  const double yStep = niceStep(p.yHigh - p.yLow, 6);
  cairo_set_line_width(cr, 0.5);
  for (double v = std::ceil(p.yLow / yStep) * yStep; v <= p.yHigh; v += yStep) {
    setColour(cr, 0.85, 0.85, 0.85);
    cairo_move_to(cr, p.left, p.y(v));
    cairo_line_to(cr, p.right, p.y(v));
    cairo_stroke(cr);
    setColour(cr, 0, 0, 0);
    drawText(cr, p.left - 5, p.y(v) + 3.5, number(v, yStep), 1);
  }
  if (xNumbers) {
    const double xStep = niceStep(p.xHigh - p.xLow, 8);
    for (double v = std::ceil(p.xLow / xStep) * xStep; v <= p.xHigh * (1 + 1e-9); v += xStep) {
      drawText(cr, p.x(v), p.bottom + 14, number(v, xStep), 0.5);
    }
  }
  setColour(cr, 0, 0, 0);
  cairo_set_line_width(cr, 0.8);
  if (p.yLow < 0 && p.yHigh > 0) {
    cairo_move_to(cr, p.left, p.y(0));
    cairo_line_to(cr, p.right, p.y(0));
    cairo_stroke(cr);
  }
  cairo_rectangle(cr, p.left, p.top, p.right - p.left, p.bottom - p.top);
  cairo_stroke(cr);
  cairo_set_font_size(cr, 11);
  if (!xName.empty()) drawText(cr, (p.left + p.right) / 2, p.bottom + 30, xName, 0.5);
  cairo_save(cr);
  cairo_translate(cr, p.left - 48, (p.top + p.bottom) / 2);
  cairo_rotate(cr, -M_PI / 2);
  drawText(cr, 0, 0, yName, 0.5);
  cairo_restore(cr);
}

void polyline(cairo_t* cr, const Panel& p, const std::vector<double>& xs,
              const std::vector<double>& ys) {
  for (std::size_t j = 0; j < xs.size(); ++j) {
    j == 0 ? cairo_move_to(cr, p.x(xs[j]), p.y(ys[j])) : cairo_line_to(cr, p.x(xs[j]), p.y(ys[j]));
  }
  cairo_stroke(cr);
}

// A test's profile about its best parabola: radii in the first test's unit, heights in nm.
void profileOf(const Report& report, Units units, std::vector<double>& radii,
               std::vector<double>& heights) {
  const double scale = unitsPerMm(units) / unitsPerMm(report.input.units);
  radii.clear();
  heights.clear();
  for (double r : report.radii) radii.push_back(r * scale);
  for (double v : report.profile) heights.push_back(v * report.input.wavelengthNm);
}

void title(cairo_t* cr, const std::string& text, const std::string& below) {
  setColour(cr, 0, 0, 0);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 15);
  drawText(cr, 80, 30, text);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 12);
  drawText(cr, 80, 50, below);
}

std::string mirrorText(const TestInput& in) {
  const std::string unit = unitName(in.units);
  return formatText(tr("Mirror %g %s in diameter, R = %g %s (f/%.2f)"), in.diameter, unit.c_str(),
                    in.radiusOfCurvature, unit.c_str(), in.radiusOfCurvature / 2 / in.diameter);
}

std::string dateOf(const TestInput& in) {
  return in.date ? in.date->text() : in.origin;
}

}  // namespace

void writeHistoryPlot(const History& history, const std::string& path) {
  constexpr double kWidth = 900, kHeight = 820;
  const std::vector<HistoryTest>& tests = history.tests;
  const TestInput& first = tests.front().report.input;
  Drawing drawing(path, kWidth, kHeight);
  cairo_t* cr = drawing.cr();
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  title(cr, formatText(tr("History of the mirror: %zu tests"), tests.size()), mirrorText(first));

  // The profiles, the oldest palest.
  Panel profiles{80, 80, 700, 440};
  std::vector<double> all{0}, radii, heights;
  double rMax = 0;
  for (const HistoryTest& test : tests) {
    profileOf(test.report, first.units, radii, heights);
    all.insert(all.end(), heights.begin(), heights.end());
    rMax = std::max(rMax, radii.back());
  }
  profiles.xHigh = rMax;
  profiles.fitY(all, 1);
  drawFrame(cr, profiles, tr("surface error (nm)"), true,
            formatText(tr("radius (%s)"), unitName(first.units)));
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_font_size(cr, 10);
  for (std::size_t i = 0; i < tests.size(); ++i) {
    const bool newest = i + 1 == tests.size();
    const double age = tests.size() > 1 ? static_cast<double>(i) / (tests.size() - 1) : 1;
    profileOf(tests[i].report, first.units, radii, heights);
    setColour(cr, 0.05, 0.15, 0.55, newest ? 1 : 0.2 + 0.45 * age);
    cairo_set_line_width(cr, newest ? 3 : 1.2);
    polyline(cr, profiles, radii, heights);
    // The legend on the right: each test's date and its notes' start.
    const double y = profiles.top + 12 + 16 * static_cast<double>(i);
    cairo_move_to(cr, profiles.right + 12, y - 4);
    cairo_line_to(cr, profiles.right + 36, y - 4);
    cairo_stroke(cr);
    setColour(cr, 0, 0, 0);
    drawText(cr, profiles.right + 42, y, dateOf(tests[i].report.input).substr(0, 16));
  }

  // The figures against the date: one small panel each, and the astigmatism's of the tests'
  // maps when any test has one.
  struct Figure {
    std::string name;
    double (*value)(const HistoryTest&);
  };
  std::vector<Figure> figures{
      {tr("P-V (waves)"),
       [](const HistoryTest& t) { return 2 * t.report.bestParabolaSurfaceWaves; }},
      {tr("RMS (waves)"), [](const HistoryTest& t) { return 2 * t.report.rmsSurfaceWaves; }},
      {tr("Strehl"), [](const HistoryTest& t) { return t.report.strehl; }},
      {"b*", [](const HistoryTest& t) { return t.report.bestConic.value_or(std::nan("")); }},
  };
  if (anyMap(history)) {
    figures.push_back({tr("astigmatism (nm)"),
                       [](const HistoryTest& t) { return t.map ? t.map->nm : std::nan(""); }});
  }
  // Four panels 150 wide, 210 apart; five 105 wide, 172 apart (room for the numbers and the
  // name of each beside the one before).
  const double step = figures.size() > 4 ? 172 : 210, width = figures.size() > 4 ? 105 : 150;
  std::vector<double> times;
  for (const HistoryTest& test : tests) times.push_back(test.report.input.date->key() / 86400);
  const double t0 = times.front(), t1 = std::max(times.back(), times.front() + 1);
  for (std::size_t f = 0; f < std::size(figures); ++f) {
    Panel panel{80 + step * static_cast<double>(f), 520, 80 + step * static_cast<double>(f) + width,
                720};
    panel.xLow = t0 - (t1 - t0) * 0.08;
    panel.xHigh = t1 + (t1 - t0) * 0.08;
    std::vector<double> xs, ys;
    for (std::size_t i = 0; i < tests.size(); ++i) {
      const double v = figures[f].value(tests[i]);
      if (std::isnan(v)) continue;
      xs.push_back(times[i]);
      ys.push_back(v);
    }
    if (ys.empty()) ys.push_back(0);
    std::vector<double> range = ys;
    if (f == 3) range.push_back(first.conic);  // b*'s panel shows the target too
    panel.fitY(range, f == 2 ? 0.1 : f == 4 ? 1 : 0.01);
    if (f == 2) {
      panel.yLow = std::max(panel.yLow, 0.0);
      panel.yHigh = std::min(panel.yHigh, 1.0);
    }
    if (f != 3) panel.yLow = std::max(panel.yLow, 0.0);
    drawFrame(cr, panel, figures[f].name, false, "");
    if (f == 3) {
      const double dash[] = {4, 3};
      setColour(cr, 0.55, 0.55, 0.55);
      cairo_set_line_width(cr, 1);
      cairo_set_dash(cr, dash, 2, 0);
      cairo_move_to(cr, panel.left, panel.y(first.conic));
      cairo_line_to(cr, panel.right, panel.y(first.conic));
      cairo_stroke(cr);
      cairo_set_dash(cr, nullptr, 0, 0);
    }
    setColour(cr, 0.05, 0.15, 0.55);
    cairo_set_line_width(cr, 1.5);
    if (!xs.empty()) polyline(cr, panel, xs, ys);
    for (std::size_t j = 0; j < xs.size(); ++j) {
      cairo_arc(cr, panel.x(xs[j]), panel.y(ys[j]), j + 1 == xs.size() ? 4 : 2.5, 0, 2 * M_PI);
      cairo_fill(cr);
    }
    // The first and the last date under the panel.
    setColour(cr, 0, 0, 0);
    cairo_set_font_size(cr, 9);
    drawText(cr, panel.left, panel.bottom + 14, dateOf(tests.front().report.input).substr(0, 10));
    if (tests.size() > 1) {
      drawText(cr, panel.right, panel.bottom + 26, dateOf(tests.back().report.input).substr(0, 10),
               1);
    }
  }
  cairo_set_font_size(cr, 11);
  drawText(cr, 80, 790,
           tr("Wavefront figures about the best parabola and the best focus, against the date; "
              "b* beside the target conic (dashed)"));
  if (figures.size() > 4)
    drawText(cr, 80, 806,
             tr("The astigmatism: the wavefront P-V of the maps of the tests that have one"));
  drawing.finish();
}

void writeComparePlot(const History& pair, const std::string& path) {
  constexpr double kWidth = 900, kHeight = 760;
  const Report& a = pair.tests[0].report;
  const Report& b = pair.tests[1].report;
  const ProfileChange change = compareProfiles(a, b);
  Drawing drawing(path, kWidth, kHeight);
  cairo_t* cr = drawing.cr();
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  title(cr, formatText(tr("From %s to %s"), dateOf(a.input).c_str(), dateOf(b.input).c_str()),
        mirrorText(a.input));
  const std::string radius = formatText(tr("radius (%s)"), unitName(a.input.units));

  Panel profiles{80, 80, 820, 400};
  std::vector<double> radiiA, nmA, radiiB, nmB;
  profileOf(a, a.input.units, radiiA, nmA);
  profileOf(b, a.input.units, radiiB, nmB);
  std::vector<double> all = nmA;
  all.insert(all.end(), nmB.begin(), nmB.end());
  profiles.xHigh = std::max(radiiA.back(), radiiB.back());
  profiles.fitY(all, 1);
  drawFrame(cr, profiles, tr("surface error (nm)"), true, "");
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  setColour(cr, 0.05, 0.15, 0.55, 0.4);
  cairo_set_line_width(cr, 1.5);
  polyline(cr, profiles, radiiA, nmA);
  setColour(cr, 0.05, 0.15, 0.55);
  cairo_set_line_width(cr, 3);
  polyline(cr, profiles, radiiB, nmB);
  cairo_set_font_size(cr, 11);
  for (int i = 0; i < 2; ++i) {
    const double y = 66;
    const double x = 500 + 170 * i;
    setColour(cr, 0.05, 0.15, 0.55, i == 0 ? 0.4 : 1);
    cairo_set_line_width(cr, i == 0 ? 1.5 : 3);
    cairo_move_to(cr, x, y - 4);
    cairo_line_to(cr, x + 24, y - 4);
    cairo_stroke(cr);
    setColour(cr, 0, 0, 0);
    const std::string& file = (i == 0 ? a : b).input.origin;
    drawText(cr, x + 30, y, (i == 0 ? "A: " : "B: ") + file.substr(file.rfind('/') + 1));
  }

  // The glass taken off, as a shaded area down from zero.
  Panel removed{80, 460, 820, 680};
  removed.xHigh = profiles.xHigh;
  std::vector<double> down;
  for (double v : change.removed) down.push_back(-v);
  removed.fitY(down, 1);
  drawFrame(cr, removed, tr("taken off (nm)"), true, radius);
  setColour(cr, 0.75, 0.3, 0.1, 0.35);
  cairo_move_to(cr, removed.x(change.radii.front()), removed.y(0));
  for (std::size_t j = 0; j < change.radii.size(); ++j) {
    cairo_line_to(cr, removed.x(change.radii[j]), removed.y(down[j]));
  }
  cairo_line_to(cr, removed.x(change.radii.back()), removed.y(0));
  cairo_close_path(cr);
  cairo_fill(cr);
  setColour(cr, 0.75, 0.3, 0.1);
  cairo_set_line_width(cr, 2);
  polyline(cr, removed, change.radii, down);
  setColour(cr, 0, 0, 0);
  cairo_set_font_size(cr, 11);
  drawText(cr, 80, 740,
           formatText(tr("Glass taken off, at most: %s nm at %s %s"),
                      number(change.mostRemovedNm, 0.1).c_str(),
                      number(change.radiusMostRemoved, 0.01).c_str(), unitName(a.input.units)));
  drawing.finish();
}

}  // namespace cuchilla::report

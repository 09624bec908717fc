// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/model/PlotGeometry.h"

#include <algorithm>
#include <cmath>

#include "report/model/Axes.h"

namespace cuchilla::report {

namespace {

constexpr double kWidth = 900, kHeight = 560;
constexpr double kLeft = 80, kRight = 820, kTop = 90, kBottom = 490;
constexpr double kBandHeight = 330;  // the tolerance panel, below the profile's

// The grid's lines at every multiple of `step` from lo to hi, each numbered left of the
// frame; py maps a value to its row on the page.
template <class Row>
std::vector<PlotGridLine> horizontalGrid(double lo, double hi, double step, const Row& py) {
  std::vector<PlotGridLine> grid;
  for (double v = std::ceil(lo / step) * step; v <= hi; v += step)
    grid.push_back({py(v), {kLeft - 6, py(v) + 4, 1, number(v, step)}});
  return grid;
}

// The radius' numbers below a frame whose bottom is `bottom`.
template <class Column>
std::vector<PlotNumber> radiusNumbers(double rMax, double bottom, const Column& px) {
  std::vector<PlotNumber> numbers;
  const double rStep = niceStep(rMax, 8);
  for (double r = 0; r <= rMax * (1 + 1e-9); r += rStep)
    numbers.push_back({px(r), bottom + 16, 0.5, number(r, rStep)});
  return numbers;
}

// The tolerance panel between `top` and `bottom`: the band +-T(h) = +-T_i h_i / h, each
// zone's reading about the band's focus at h_i.
template <class Column>
PlotBand band(const Report& report, double top, double bottom, const Column& px) {
  PlotBand b;
  b.top = top;
  b.bottom = bottom;
  const double k = report.zones.front().tolerance * report.zones.front().h;  // T h
  double span = 0;
  for (const ZoneRow& z : report.zones)
    span = std::max({span, z.tolerance, std::fabs(z.bandReading)});
  span *= 1.15;
  auto py = [&](double v) { return (top + bottom) / 2 - (bottom - top) / 2 * v / span; };
  const double rMax = report.input.edges.back();
  const double from = rMax / 1000;  // the band covers the whole panel near the centre
  auto at = [&](int step) { return from + (rMax - from) * step / 200; };
  for (int step = 0; step <= 200; ++step) b.region.push_back({px(at(step)), py(k / at(step))});
  for (int step = 200; step >= 0; --step) b.region.push_back({px(at(step)), py(-k / at(step))});
  b.grid = horizontalGrid(-span, span, niceStep(2 * span, 6), py);
  for (const ZoneRow& z : report.zones)
    b.readings.push_back({{px(z.h), py(z.bandReading)}, z.inside});
  b.radiusNumbers = radiusNumbers(rMax, bottom, px);
  b.caption = {kLeft, top - 8};
  b.radiusName = {(kLeft + kRight) / 2, bottom + 36};
  return b;
}

}  // namespace

PlotGeometry plotGeometry(const Report& report, bool tolerance) {
  const TestInput& in = report.input;
  const double nm = in.wavelengthNm;
  const double rMax = in.edges.back();
  PlotGeometry g;
  g.width = kWidth;
  g.height = tolerance ? kHeight + kBandHeight : kHeight;
  g.left = kLeft;
  g.right = kRight;
  g.top = kTop;
  g.bottom = kBottom;

  // The vertical range in nm over every profile drawn.
  double lo = 0, hi = 0;
  auto take = [&](const std::vector<double>& profile) {
    for (double v : profile) {
      lo = std::min(lo, v * nm);
      hi = std::max(hi, v * nm);
    }
  };
  take(report.profile);
  if (report.sets.size() > 1) {
    for (const SetFigures& set : report.sets) take(set.profile);
  }
  if (hi - lo < 1) {
    hi += 0.5;
    lo -= 0.5;
  }
  const double ySpan = hi - lo;
  hi += ySpan * 0.1;
  lo -= ySpan * 0.1;
  auto px = [&](double r) { return kLeft + (kRight - kLeft) * r / rMax; };
  auto py = [&](double v) { return kBottom - (kBottom - kTop) * (v - lo) / (hi - lo); };

  if (in.innerEdge > 0) g.holeRight = px(in.innerEdge);
  g.radiusNumbers = radiusNumbers(rMax, kBottom, px);
  g.grid = horizontalGrid(lo, hi, niceStep(hi - lo, 8), py);
  const double waveStep = niceStep((hi - lo) / nm, 8);
  for (double w = std::ceil(lo / nm / waveStep) * waveStep; w * nm <= hi; w += waveStep)
    g.waveTicks.push_back({py(w * nm), {kRight + 8, py(w * nm) + 4, 0, number(w, waveStep)}});
  g.waveTick = 5;
  for (double r : report.radii) g.zoneEdges.push_back(px(r));
  g.zeroY = py(0);

  auto line = [&](const std::vector<double>& profile) {
    std::vector<PlotPoint> points;
    for (std::size_t j = 0; j < profile.size(); ++j)
      points.push_back({px(report.radii[j]), py(profile[j] * nm)});
    return points;
  };
  if (report.sets.size() > 1) {
    for (const SetFigures& set : report.sets) g.setLines.push_back(line(set.profile));
  }
  g.profile = line(report.profile);
  g.dotRadius = 3.5;
  g.profileWidth = 3;

  // The title and its lines above the frame, each line a row of its own (the legend is
  // below the frame, on the left, where the radius' name leaves room and a phone shows it
  // before the plot is scrolled sideways): a long line of details, the mirror, its date and
  // the reduction's, would otherwise run into it.
  g.title = {kLeft, 26};
  g.figures = {kLeft, 46};
  g.mirror = {kLeft, 62};
  g.details = {kLeft, 78};
  g.legendFrom = kLeft;
  g.legendTo = kLeft + 30;
  g.legendText = kLeft + 38;
  const double legendY = kBottom + 36;
  g.readingsLegend = {legendY - 4, legendY};
  g.setsLegend = {legendY + 14, legendY + 18};
  g.radiusName = {(kLeft + kRight) / 2, kBottom + 36};
  g.nmName = {24, (kTop + kBottom) / 2};
  g.wavesName = {kWidth - 18, (kTop + kBottom) / 2};
  if (tolerance) g.band = band(report, kHeight + 10, kHeight + kBandHeight - 60, px);
  return g;
}

double plotLineRoom() {
  return kWidth - kLeft - 10;
}

bool PlotBox::overlaps(const PlotBox& other) const {
  return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
}

PlotBox plotTextBox(PlotPoint at, double align, double size, std::string_view text, bool bold,
                    bool turned) {
  std::size_t characters = 0;  // UTF-8: every byte but a continuation byte begins one
  for (const char c : text) characters += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  const double width = characters * size * (bold ? 0.66 : 0.6);
  const double along = -align * width, ascent = 0.8 * size, descent = 0.25 * size;
  if (!turned) return {at.x + along, at.y - ascent, at.x + along + width, at.y + descent};
  // Turned either way, the box spans the same ascent and descent across the line.
  return {at.x - ascent, at.y + along, at.x + ascent, at.y + along + width};
}

}  // namespace cuchilla::report

// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/model/MaskGeometry.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/Fault.h"
#include "reduction/ZoneSuggestion.h"

namespace cuchilla::report {

namespace {

constexpr double kPoint = 25.4 / 72;            // one typographic point, mm
constexpr double kMargin = 10;                  // the sheet's margin
constexpr double kHalfAngle = 30 * M_PI / 180;  // each opening spans 30 degrees
constexpr double kLabelReach = 9 * M_PI / 180;  // the radii written beyond the openings
constexpr double kHeader = 52 * kPoint;         // the title, instructions and zone list
constexpr double kFooter = 44 * kPoint;         // the ruler and its caption
constexpr double kMinSheetWidth = 250;          // room for the ruler and its caption
constexpr double kPageMargin = 12;              // a tiled page's blank border
constexpr double kOverlap = 10;                 // the strip two neighbouring pages share
constexpr double kMinPaper = 100, kMaxPaper = 5000;
static_assert(kMaxMaskPages == 200, "the refusal's text names the limit");

[[noreturn]] void fail(const std::string& option, const std::string& problem) {
  throw InputError("", 0, option, problem);
}

std::string length(double value, Units units) {
  char text[32];
  std::snprintf(text, sizeof text, units == Units::Inches ? "%.3f" : "%.1f", value);
  return text;
}

// What the suggestion of the zones needs.
void checkMirror(const MaskRequest& request) {
  if (!(request.diameter > 0) || !std::isfinite(request.diameter))
    fail("--diameter", "must be greater than 0");
  if (!(request.focalLength > 0) || !std::isfinite(request.focalLength)) {
    fail("--focal-length", "must be greater than 0");
  }
  if (request.zoneCount != 0 && (request.zoneCount < kMinZones || request.zoneCount > kMaxZones)) {
    fail("--zones", "must be from 2 to 64");
  }
}

void checkEdges(const MaskRequest& request, const std::vector<double>& edges) {
  if (edges.size() < static_cast<std::size_t>(kMinZones) ||
      edges.size() > static_cast<std::size_t>(kMaxZones)) {
    fail("--edges", "needs from 2 to 64 edges");
  }
  if (!(request.innerEdge >= 0) || !std::isfinite(request.innerEdge))
    fail("--inner-edge", "must not be negative");
  double previous = request.innerEdge;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    if (!(edges[i] > previous) || !std::isfinite(edges[i])) {
      fail("--edges[" + std::to_string(i + 1) + "]",
           i == 0 ? "must be greater than the inner edge" : "must be greater than the one before");
    }
    previous = edges[i];
  }
  if (edges.back() > request.diameter / 2 * (1 + 1e-12))
    fail("--edges", "the last edge lies past the rim");
}

// The number of windows of `window` mm, `overlap` apart, that cover `extent` mm (in double:
// a mirror of any size is counted before it is refused).
double windowsOver(double extent, double window, double overlap) {
  if (extent <= window) return 1;
  return std::ceil((extent - overlap) / (window - overlap) - 1e-9);
}

}  // namespace

bool parsePaper(const std::string& text, Paper& paper) {
  std::string name = text;
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  static const Paper named[] = {
      {"A3", 297, 420}, {"A4", 210, 297}, {"Letter", 215.9, 279.4}, {"Legal", 215.9, 355.6}};
  for (const Paper& p : named) {
    std::string lower = p.name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (name == lower) {
      paper = p;
      return true;
    }
  }
  // WIDTHxHEIGHT in millimetres, each number as strtod reads it.
  const char* const first = name.c_str();
  char* end = nullptr;
  const double width = std::strtod(first, &end);
  if (end == first || *end != 'x') return false;
  const char* const second = end + 1;
  const double height = std::strtod(second, &end);
  if (end == second || *end != '\0' || !std::isfinite(width) || !std::isfinite(height)) {
    return false;
  }
  paper = {text, width, height};
  return true;
}

std::vector<double> maskEdges(const MaskRequest& request) {
  if (!request.edges.empty()) return request.edges;
  const double mmPerUnit = 1 / unitsPerMm(request.units);
  // The suggestion is the classic screens' single-precision arithmetic: a mirror beyond it
  // needs its edges given.
  const double diameter = request.diameter * mmPerUnit, focal = request.focalLength * mmPerUnit;
  const char* beyond = "is beyond the classic screens' suggestion of the zones: give --edges";
  // Past the single range, or so small that a single holds it as 0.
  if (!(diameter <= FLT_MAX && static_cast<float>(diameter) > 0)) fail("--diameter", beyond);
  if (!(focal <= FLT_MAX && static_cast<float>(focal) > 0)) fail("--focal-length", beyond);
  std::vector<float> radii;
  try {
    radii = suggestedZoneRadii(static_cast<float>(diameter), static_cast<float>(focal),
                               request.zoneCount);
  } catch (const FatalError&) {
    fail("--diameter", beyond);
  }
  // Rounded to a whole millimetre, the last radius of a diameter of an odd number of
  // millimetres (or of most in inches) lies up to half a millimetre past the rim: the mask
  // ends at the rim.
  std::vector<double> edges;
  for (float r : radii) edges.push_back(std::min<double>(r / mmPerUnit, request.diameter / 2));
  // The suggestion's whole millimetres leave no zones on a mirror of a few millimetres: the
  // edges were not given, so the mirror is what is named.
  double previous = request.innerEdge;
  for (double edge : edges) {
    if (!(edge > previous)) {
      fail("--diameter",
           "is too small for the classic screens' suggestion of the zones, in whole "
           "millimetres: give --edges");
    }
    previous = edge;
  }
  return edges;
}

MaskLayout maskLayout(const MaskRequest& request) {
  checkMirror(request);
  const std::vector<double> edges = maskEdges(request);
  checkEdges(request, edges);
  if (!(request.paper.width >= kMinPaper && request.paper.height >= kMinPaper &&
        request.paper.width <= kMaxPaper && request.paper.height <= kMaxPaper)) {
    fail("--paper", "a page from 100 to 5000 mm on either side is needed");
  }
  const Units units = request.units;
  const double mmPerUnit = 1 / unitsPerMm(units);

  MaskLayout layout;
  layout.margin = kMargin;
  layout.radius = request.diameter / 2 * mmPerUnit;
  layout.innerEdge = request.innerEdge * mmPerUnit;
  layout.radii = {request.innerEdge};
  layout.radii.insert(layout.radii.end(), edges.begin(), edges.end());

  // Landscape, so that the diameter the openings lie along takes the page's long side. The
  // band between the header and the ruler holds the openings and the labels just beyond
  // them; the mirror's outline is drawn as far as the band reaches.
  const double reach = layout.radius * std::sin(kHalfAngle + kLabelReach);
  layout.width = std::max(request.paper.width, request.paper.height);
  layout.height = std::min(request.paper.width, request.paper.height);
  double bandTop = kMargin + kHeader, bandBottom = layout.height - kMargin - kFooter;
  if (2 * layout.radius > layout.width - 2 * kMargin || 2 * reach > bandBottom - bandTop) {
    // Larger than the paper: a sheet of the mask's own size, printed in tiles.
    layout.width = std::max(2 * layout.radius + 2 * kMargin, kMinSheetWidth);
    bandBottom = bandTop + 2 * reach;
    layout.height = bandBottom + kFooter + kMargin;
  }
  layout.cx = layout.width / 2;
  layout.cy = (bandTop + bandBottom) / 2;
  layout.outlineTop = bandTop - 6 * kPoint;
  layout.outlineBottom = bandBottom + 6 * kPoint;
  layout.titleY = kMargin + 8 * kPoint;
  layout.instructionsY = kMargin + 22 * kPoint;
  layout.tableY = kMargin + 36 * kPoint;

  // The openings: annular sectors from r(i-1) to r(i), odd zones above the diameter (the
  // sheet's y grows downwards: -1 is above), each with its radii beside it and its number
  // in it.
  for (std::size_t i = 1; i < layout.radii.size(); ++i) {
    const double inner = layout.radii[i - 1] * mmPerUnit, outer = layout.radii[i] * mmPerUnit;
    const double side = i % 2 ? -1 : 1;
    for (double direction : {0.0, M_PI}) {
      const double a0 = direction, a1 = direction + side * (direction == 0 ? 1 : -1) * kHalfAngle;
      layout.openings.push_back(
          {static_cast<int>(i), inner, outer, std::min(a0, a1), std::max(a0, a1)});
    }
    const double mid = (inner + outer) / 2;
    const double labelAngle = side * (kHalfAngle + 5 * M_PI / 180);
    const double numberAngle = side * kHalfAngle / 2;
    const std::string range =
        length(layout.radii[i - 1], units) + "-" + length(layout.radii[i], units);
    for (double sign : {1.0, -1.0}) {
      layout.labels.push_back({layout.cx + sign * mid * std::cos(labelAngle),
                               layout.cy + mid * std::sin(labelAngle) + (side > 0 ? 5 * kPoint : 0),
                               6 * kPoint, 0.5, range});
      layout.labels.push_back({layout.cx + sign * mid * std::cos(numberAngle),
                               layout.cy + mid * std::sin(numberAngle) + 2 * kPoint, 6 * kPoint,
                               0.5, std::to_string(i)});
    }
  }

  // The ruler: 100 mm in millimetres, or 4 in in eighths.
  const bool inches = units == Units::Inches;
  const double y = layout.height - kMargin - 14 * kPoint;
  layout.rulerLength = inches ? 4 * 25.4 : 100;
  const int ticks = inches ? 32 : 100;
  layout.ruler.push_back({kMargin, y, kMargin + layout.rulerLength, y});
  for (int t = 0; t <= ticks; ++t) {
    const double x = kMargin + layout.rulerLength * t / ticks;
    const bool major = inches ? t % 8 == 0 : t % 10 == 0;
    const bool half = inches ? t % 4 == 0 : t % 5 == 0;
    const double h = (major ? 12 : half ? 8 : 4) * kPoint;
    layout.ruler.push_back({x, y, x, y - h});
    if (major) {
      layout.labels.push_back(
          {x, y + 9 * kPoint, 7 * kPoint, 0.5, std::to_string(inches ? t / 8 : t)});
    }
  }
  layout.rulerCaptionX = kMargin + layout.rulerLength + 12 * kPoint;
  layout.rulerCaptionY = y - 2 * kPoint;
  return layout;
}

MaskPages maskPages(const MaskLayout& layout, const Paper& paper) {
  MaskPages pages;
  const double longSide = std::max(paper.width, paper.height);
  const double shortSide = std::min(paper.width, paper.height);
  if (layout.width <= longSide && layout.height <= shortSide) {
    pages.width = layout.width;
    pages.height = layout.height;
    pages.pages.push_back({1, 1, 0, 0, layout.width, layout.height});
    return pages;
  }
  pages.margin = kPageMargin;
  pages.overlap = kOverlap;
  pages.markArm = 4;
  // The paper turned whichever way takes fewer pages (landscape when both take as many).
  double best = 0, bestRows = 1, bestColumns = 1;
  for (const bool landscape : {true, false}) {
    const double w = landscape ? longSide : shortSide, h = landscape ? shortSide : longSide;
    const double columns = windowsOver(layout.width, w - 2 * kPageMargin, kOverlap);
    const double rows = windowsOver(layout.height, h - 2 * kPageMargin, kOverlap);
    if (best == 0 || rows * columns < best) {
      best = rows * columns;
      bestRows = rows;
      bestColumns = columns;
      pages.width = w;
      pages.height = h;
    }
  }
  if (!(best <= kMaxMaskPages)) {
    fail("--paper", "the mask would take more than 200 pages of this paper");
  }
  pages.rows = static_cast<int>(bestRows);
  pages.columns = static_cast<int>(bestColumns);
  const double windowW = pages.width - 2 * kPageMargin, windowH = pages.height - 2 * kPageMargin;
  const double stepX = windowW - kOverlap, stepY = windowH - kOverlap;
  for (int r = 0; r < pages.rows; ++r) {
    for (int c = 0; c < pages.columns; ++c) {
      pages.pages.push_back(
          {r + 1, c + 1, c * stepX, r * stepY, c * stepX + windowW, r * stepY + windowH});
    }
  }
  // Crosses along the middle of every strip two pages share, a quarter and three quarters
  // along each page's window, and where two strips cross.
  auto cross = [&](double x, double y) {
    if (x < layout.width && y < layout.height) pages.marks.push_back({x, y, x, y});
  };
  for (int c = 1; c < pages.columns; ++c) {
    const double x = c * stepX + kOverlap / 2;
    for (int r = 0; r < pages.rows; ++r) {
      cross(x, r * stepY + windowH / 4);
      cross(x, r * stepY + windowH * 3 / 4);
    }
  }
  for (int r = 1; r < pages.rows; ++r) {
    const double y = r * stepY + kOverlap / 2;
    for (int c = 0; c < pages.columns; ++c) {
      cross(c * stepX + windowW / 4, y);
      cross(c * stepX + windowW * 3 / 4, y);
    }
    for (int c = 1; c < pages.columns; ++c) cross(c * stepX + kOverlap / 2, y);
  }
  return pages;
}

MaskPageFrame maskPageFrame(const MaskPages& pages) {
  MaskPageFrame frame;
  const double m = pages.margin, w = pages.width - 2 * m, h = pages.height - 2 * m;
  const double tick = 6;
  for (const double x : {m, m + w}) {
    for (const double y : {m, m + h}) {
      const double out = x == m ? -1 : 1, down = y == m ? -1 : 1;
      frame.corners.push_back({x, y + down * 1, x, y + down * tick});
      frame.corners.push_back({x + out * 1, y, x + out * tick, y});
    }
  }
  const double y = pages.height - m / 2, x0 = m + 8;
  frame.ruler.push_back({x0, y, x0 + 50, y});
  for (int t = 0; t <= 50; t += 5)
    frame.ruler.push_back({x0 + t, y, x0 + t, y - (t % 10 == 0 ? 2.5 : 1.2)});
  frame.placeX = m + 2;
  frame.placeY = m - 4;
  frame.assemblyX = m + w;
  frame.assemblyY = m - 4;
  frame.rulerLabelX = x0 + 52;
  frame.rulerLabelY = y;
  return frame;
}

}  // namespace cuchilla::report

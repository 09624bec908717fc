// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/drawing/Mask.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/Fault.h"
#include "reduction/ZoneSuggestion.h"
#include "report/drawing/Drawing.h"
#include "report/messages/Messages.h"
#include "report/model/ReportReduction.h"

namespace cuchilla::report {

namespace {

constexpr double kPointsPerMm = 72 / 25.4;
constexpr double kMarginMm = 10;
constexpr double kHalfAngle = 30 * M_PI / 180;  // each opening spans 30 degrees

[[noreturn]] void fail(const std::string& option, const std::string& problem) {
  throw InputError("cuchilla-report mask", 0, option, problem);
}

std::string length(double value, Units units) {
  char text[32];
  std::snprintf(text, sizeof text, units == Units::Inches ? "%.3f" : "%.1f", value);
  return text;
}

}  // namespace

std::vector<double> maskEdges(const MaskRequest& request) {
  if (!request.edges.empty()) return request.edges;
  const double mmPerUnit = 1 / unitsPerMm(request.units);
  // The suggestion is the classic screens' own, in single precision: lengths that float
  // cannot hold, or that its arithmetic overflows or divides by zero with, have none.
  const float diameter = static_cast<float>(request.diameter * mmPerUnit);
  const float focalLength = static_cast<float>(request.focalLength * mmPerUnit);
  const auto tooFarApart = [] {
    fail("--diameter, --focal-length",
         "too far apart in scale for the suggested zones; give them with --edges");
  };
  if (!(diameter > 0) || !(focalLength > 0) || std::isinf(diameter) || std::isinf(focalLength)) {
    tooFarApart();
  }
  std::vector<float> radii;
  try {
    radii = suggestedZoneRadii(diameter, focalLength, request.zoneCount);
  } catch (const FatalError&) {
    tooFarApart();
  }
  // Rounded to a whole millimetre, the last radius of a diameter of an odd number of
  // millimetres (or of most in inches) lies up to half a millimetre past the rim: the mask
  // ends at the rim.
  std::vector<double> edges;
  for (float r : radii) edges.push_back(std::min<double>(r / mmPerUnit, request.diameter / 2));
  return edges;
}

void writeMask(const MaskRequest& request, const std::string& path) {
  if (!(request.diameter > 0) || !std::isfinite(request.diameter))
    fail("--diameter", "must be greater than 0");
  if (!(request.focalLength > 0) || !std::isfinite(request.focalLength)) {
    fail("--focal-length", "must be greater than 0");
  }
  if (request.zoneCount != 0 && (request.zoneCount < kMinZones || request.zoneCount > kMaxZones)) {
    fail("--zones", "must be from 2 to 64");
  }
  const std::vector<double> edges = maskEdges(request);
  if (edges.size() < static_cast<std::size_t>(kMinZones) ||
      edges.size() > static_cast<std::size_t>(kMaxZones)) {
    fail("--edges", "needs from 2 to 64 edges");
  }
  if (!(request.innerEdge >= 0)) fail("--inner-edge", "must not be negative");
  double previous = request.innerEdge;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    if (!(edges[i] > previous) || !std::isfinite(edges[i])) {
      fail("--edges", "edge " + std::to_string(i + 1) +
                          (i == 0 ? " must be greater than the inner edge"
                                  : " must be greater than the one before"));
    }
    previous = edges[i];
  }
  if (edges.back() > request.diameter / 2 * (1 + 1e-12))
    fail("--edges", "the last edge lies past the rim");

  const Units units = request.units;
  const char* unit = unitName(units);
  const double pointsPerUnit = kPointsPerMm / unitsPerMm(units);
  // Landscape, so that the diameter the openings lie along takes the page's long side.
  const bool a4 = request.paper == Paper::A4;
  const double pageW = a4 ? 297 * kPointsPerMm : 11 * 72;
  const double pageH = a4 ? 210 * kPointsPerMm : 8.5 * 72;
  const double margin = kMarginMm * kPointsPerMm;
  const double radius = request.diameter / 2 * pointsPerUnit;
  // The band between the title and the ruler holds the openings (and the labels just
  // beyond them); the mirror's outline is drawn as far as the band reaches.
  const double bandTop = margin + 52, bandBottom = pageH - margin - 44;
  const double reach = radius * std::sin(kHalfAngle + 9 * M_PI / 180);
  if (2 * radius > pageW - 2 * margin || 2 * reach > bandBottom - bandTop) {
    fail("--diameter", std::string("a mask of this diameter does not fit on a page of ") +
                           (a4 ? "A4" : "Letter"));
  }

  Drawing drawing(path, pageW, pageH);
  cairo_t* cr = drawing.cr();
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_font_size(cr, 13);
  char text[256];
  std::snprintf(text, sizeof text, tr("Couder mask: D = %s %s, F = %s %s (f/%.2f), %zu zones"),
                length(request.diameter, units).c_str(), unit,
                length(request.focalLength, units).c_str(), unit,
                request.focalLength / request.diameter, edges.size());
  drawText(cr, margin, margin + 8, text);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 8.5);
  drawText(cr, margin, margin + 22,
           tr("Print at actual size (100 %, no fitting to the page), check the ruler, then cut out "
              "the grey openings."));
  std::vector<double> radii{request.innerEdge};
  radii.insert(radii.end(), edges.begin(), edges.end());
  std::string table = std::string(tr("Zones")) + " (" + unit + "):";
  for (std::size_t i = 1; i < radii.size(); ++i) {
    table += "  " + std::to_string(i) + ": " + length(radii[i - 1], units) + "-" +
             length(radii[i], units);
  }
  drawText(cr, margin, margin + 36, table);

  const double cx = pageW / 2, cy = (bandTop + bandBottom) / 2;
  // The openings: annular sectors from r(i-1) to r(i), odd zones above the diameter.
  cairo_set_line_width(cr, 0.5);
  for (std::size_t i = 1; i < radii.size(); ++i) {
    const double inner = radii[i - 1] * pointsPerUnit, outer = radii[i] * pointsPerUnit;
    const double side = i % 2 ? -1 : 1;  // cairo's y grows downwards: -1 is above
    for (double direction : {0.0, M_PI}) {
      const double a0 = direction, a1 = direction + side * (direction == 0 ? 1 : -1) * kHalfAngle;
      const double from = std::min(a0, a1), to = std::max(a0, a1);
      cairo_new_path(cr);
      cairo_arc(cr, cx, cy, outer, from, to);
      cairo_arc_negative(cr, cx, cy, inner, to, from);
      cairo_close_path(cr);
      cairo_set_source_rgb(cr, 0.78, 0.78, 0.78);
      cairo_fill_preserve(cr);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_stroke(cr);
    }
    // The radii beside the openings, and the zone's number in them.
    cairo_set_font_size(cr, 6);
    const double mid = (inner + outer) / 2;
    const double labelAngle = side * (kHalfAngle + 5 * M_PI / 180);
    const std::string range = length(radii[i - 1], units) + "-" + length(radii[i], units);
    const double numberAngle = side * kHalfAngle / 2;
    for (double sign : {1.0, -1.0}) {
      drawText(cr, cx + sign * mid * std::cos(labelAngle),
               cy + mid * std::sin(labelAngle) + (side > 0 ? 5 : 0), range, 0.5);
      drawText(cr, cx + sign * mid * std::cos(numberAngle), cy + mid * std::sin(numberAngle) + 2,
               std::to_string(i), 0.5);
    }
  }
  // The mirror's outline within the band, the central hole, the diameter and the centre.
  cairo_save(cr);
  cairo_rectangle(cr, 0, bandTop - 6, pageW, bandBottom - bandTop + 12);
  cairo_clip(cr);
  cairo_set_line_width(cr, 1);
  cairo_new_path(cr);
  cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
  cairo_stroke(cr);
  cairo_restore(cr);
  if (request.innerEdge > 0) {
    const double dash[] = {3, 2};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, request.innerEdge * pointsPerUnit, 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
  }
  cairo_set_line_width(cr, 0.4);
  cairo_move_to(cr, cx - radius, cy);
  cairo_line_to(cr, cx + radius, cy);
  cairo_move_to(cr, cx, cy - 6);
  cairo_line_to(cr, cx, cy + 6);
  cairo_stroke(cr);

  // The ruler: 100 mm in millimetres, or 4 in in eighths.
  const double y = pageH - margin - 14;
  const bool inches = units == Units::Inches;
  const double rulerLength = inches ? 4 * 72.0 : 100 * kPointsPerMm;
  const int ticks = inches ? 32 : 100;
  const double x0 = margin;
  cairo_set_font_size(cr, 7);
  cairo_set_line_width(cr, 0.4);
  cairo_move_to(cr, x0, y);
  cairo_line_to(cr, x0 + rulerLength, y);
  for (int t = 0; t <= ticks; ++t) {
    const double x = x0 + rulerLength * t / ticks;
    const bool major = inches ? t % 8 == 0 : t % 10 == 0;
    const bool half = inches ? t % 4 == 0 : t % 5 == 0;
    const double h = major ? 12 : half ? 8 : 4;
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x, y - h);
    if (major) {
      cairo_stroke(cr);
      drawText(cr, x, y + 9, std::to_string(inches ? t / 8 : t), 0.5);
      cairo_move_to(cr, x, y);
    }
  }
  cairo_stroke(cr);
  cairo_set_font_size(cr, 8.5);
  drawText(cr, x0 + rulerLength + 12, y - 2,
           inches ? tr("4 in: measure it; if it is not 4 in, the mask is not at true size")
                  : tr("100 mm: measure it; if it is not 100 mm, the mask is not at true size"));
  drawing.finish();
}

}  // namespace cuchilla::report

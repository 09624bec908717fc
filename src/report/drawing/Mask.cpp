// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/drawing/Mask.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "report/drawing/Drawing.h"
#include "report/messages/Messages.h"

namespace cuchilla::report {

namespace {

constexpr double kPointsPerMm = 72 / 25.4;
constexpr double kPoint = 25.4 / 72;  // mm

std::string length(double value, Units units) {
  char text[32];
  std::snprintf(text, sizeof text, units == Units::Inches ? "%.3f" : "%.1f", value);
  return text;
}

void font(cairo_t* cr, double points, bool bold = false) {
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, points * kPoint);
}

// The whole sheet, in millimetres.
void drawSheet(cairo_t* cr, const MaskRequest& request, const MaskLayout& layout) {
  const Units units = request.units;
  const char* unit = unitName(units);
  cairo_set_source_rgb(cr, 0, 0, 0);
  font(cr, 13, true);
  drawText(cr, layout.margin, layout.titleY,
           formatText(tr("Couder mask: D = %s %s, F = %s %s (f/%.2f), %zu zones"),
                      length(request.diameter, units).c_str(), unit,
                      length(request.focalLength, units).c_str(), unit,
                      request.focalLength / request.diameter, layout.radii.size() - 1));
  font(cr, 8.5);
  drawText(cr, layout.margin, layout.instructionsY,
           tr("Print at actual size (100 %, no fitting to the page), check the ruler, then cut out "
              "the grey openings."));
  std::string table = std::string(tr("Zones")) + " (" + unit + "):";
  for (std::size_t i = 1; i < layout.radii.size(); ++i) {
    table += "  " + std::to_string(i) + ": " + length(layout.radii[i - 1], units) + "-" +
             length(layout.radii[i], units);
  }
  drawText(cr, layout.margin, layout.tableY, table);

  const double cx = layout.cx, cy = layout.cy;
  cairo_set_line_width(cr, 0.5 * kPoint);
  for (const MaskOpening& opening : layout.openings) {
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, opening.outer, opening.from, opening.to);
    cairo_arc_negative(cr, cx, cy, opening.inner, opening.to, opening.from);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.78, 0.78, 0.78);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_stroke(cr);
  }
  for (const MaskLabel& label : layout.labels) {
    cairo_set_font_size(cr, label.size);
    drawText(cr, label.x, label.y, label.text, label.align);
  }

  // The mirror's outline within the band, the central hole, the diameter and the centre.
  cairo_save(cr);
  cairo_rectangle(cr, 0, layout.outlineTop, layout.width, layout.outlineBottom - layout.outlineTop);
  cairo_clip(cr);
  cairo_set_line_width(cr, kPoint);
  cairo_new_path(cr);
  cairo_arc(cr, cx, cy, layout.radius, 0, 2 * M_PI);
  cairo_stroke(cr);
  cairo_restore(cr);
  if (layout.innerEdge > 0) {
    const double dash[] = {3 * kPoint, 2 * kPoint};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, layout.innerEdge, 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
  }
  cairo_set_line_width(cr, 0.4 * kPoint);
  cairo_move_to(cr, cx - layout.radius, cy);
  cairo_line_to(cr, cx + layout.radius, cy);
  cairo_move_to(cr, cx, cy - 6 * kPoint);
  cairo_line_to(cr, cx, cy + 6 * kPoint);
  for (const MaskSegment& s : layout.ruler) {
    cairo_move_to(cr, s.x0, s.y0);
    cairo_line_to(cr, s.x1, s.y1);
  }
  cairo_stroke(cr);
  font(cr, 8.5);
  drawText(cr, layout.rulerCaptionX, layout.rulerCaptionY,
           units == Units::Inches
               ? tr("4 in: measure it; if it is not 4 in, the mask is not at true size")
               : tr("100 mm: measure it; if it is not 100 mm, the mask is not at true size"));
}

// Strokes segments in black, 0.3 points wide.
void strokeSegments(cairo_t* cr, const std::vector<MaskSegment>& segments) {
  cairo_set_line_width(cr, 0.3 * kPoint);
  for (const MaskSegment& s : segments) {
    cairo_move_to(cr, s.x0, s.y0);
    cairo_line_to(cr, s.x1, s.y1);
  }
  cairo_stroke(cr);
}

// A tiled page's own marks (maskPageFrame), in the page's millimetres.
void drawPageFrame(cairo_t* cr, const MaskPages& pages, const MaskPage& page, int number) {
  const MaskPageFrame frame = maskPageFrame(pages);
  cairo_set_source_rgb(cr, 0, 0, 0);
  strokeSegments(cr, frame.corners);
  font(cr, 9, true);
  drawText(cr, frame.placeX, frame.placeY,
           formatText(tr("row %d, column %d, page %d/%d"), page.row, page.column, number,
                      static_cast<int>(pages.pages.size())));
  strokeSegments(cr, frame.ruler);
  font(cr, 7);
  drawText(cr, frame.rulerLabelX, frame.rulerLabelY, tr("50 mm"));
  drawText(cr, frame.assemblyX, frame.assemblyY,
           formatText(tr("%d rows of %d pages: trim one page at its corner marks and lay it "
                         "over the next so that the crosses meet"),
                      pages.rows, pages.columns),
           1);
}

// An alignment cross with its ring, centred at (x, y) on the sheet.
void drawCross(cairo_t* cr, double x, double y, double arm) {
  cairo_set_source_rgb(cr, 0.75, 0, 0);
  cairo_set_line_width(cr, 0.25);
  cairo_move_to(cr, x - arm, y);
  cairo_line_to(cr, x + arm, y);
  cairo_move_to(cr, x, y - arm);
  cairo_line_to(cr, x, y + arm);
  cairo_stroke(cr);
  cairo_new_path(cr);
  cairo_arc(cr, x, y, arm / 2, 0, 2 * M_PI);
  cairo_stroke(cr);
}

}  // namespace

void drawMask(const MaskRequest& request, const MaskLayout& layout, const MaskPages& pages,
              const std::string& path) {
  Drawing drawing(path, pages.width * kPointsPerMm, pages.height * kPointsPerMm);
  cairo_t* cr = drawing.cr();
  cairo_scale(cr, kPointsPerMm, kPointsPerMm);
  for (std::size_t i = 0; i < pages.pages.size(); ++i) {
    const MaskPage& page = pages.pages[i];
    if (i > 0) drawing.nextPage();
    cairo_save(cr);
    if (pages.tiled()) {
      cairo_rectangle(cr, pages.margin, pages.margin, page.x1 - page.x0, page.y1 - page.y0);
      cairo_clip(cr);
      cairo_translate(cr, pages.margin - page.x0, pages.margin - page.y0);
    }
    drawSheet(cr, request, layout);
    for (const MaskSegment& mark : pages.marks) drawCross(cr, mark.x0, mark.y0, pages.markArm);
    cairo_restore(cr);
    if (pages.tiled()) drawPageFrame(cr, pages, page, static_cast<int>(i + 1));
  }
  drawing.finish();
}

}  // namespace cuchilla::report

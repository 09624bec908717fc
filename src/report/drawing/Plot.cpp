// SPDX-License-Identifier: GPL-3.0-or-later
// The plot drawn with cairo from its geometry (model/PlotGeometry.h), which the web page's
// SVG plot (writers/PlotSvg) is drawn from too.
#include "report/drawing/Plot.h"

#include <cmath>

#include "report/drawing/Drawing.h"
#include "report/messages/Messages.h"
#include "report/model/PlotGeometry.h"
#include "report/writers/PlotSvg.h"

namespace cuchilla::report {

namespace {

// The grid's horizontal lines across the frame, each numbered on the left.
void horizontalGrid(cairo_t* cr, const PlotGeometry& g, const std::vector<PlotGridLine>& lines) {
  for (const PlotGridLine& line : lines) {
    cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
    cairo_move_to(cr, g.left, line.y);
    cairo_line_to(cr, g.right, line.y);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    drawText(cr, line.number.x, line.number.y, line.number.text, line.number.align);
  }
}

void numbers(cairo_t* cr, const std::vector<PlotNumber>& all) {
  for (const PlotNumber& n : all) drawText(cr, n.x, n.y, n.text, n.align);
}

// The tolerance panel: the band shaded, each zone's reading about the band's focus as a
// dot, red when outside.
void drawBand(cairo_t* cr, const PlotGeometry& g, const PlotBand& band, const PlotLines& lines) {
  cairo_save(cr);
  cairo_rectangle(cr, g.left, band.top, g.right - g.left, band.bottom - band.top);
  cairo_clip(cr);
  cairo_set_source_rgb(cr, 0.82, 0.93, 0.82);
  for (const PlotPoint& p : band.region) cairo_line_to(cr, p.x, p.y);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_restore(cr);

  cairo_set_font_size(cr, kPlotNumberSize);
  cairo_set_line_width(cr, 0.5);
  horizontalGrid(cr, g, band.grid);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 0.8);
  cairo_rectangle(cr, g.left, band.top, g.right - g.left, band.bottom - band.top);
  cairo_stroke(cr);
  for (const PlotBand::Dot& dot : band.readings) {
    dot.inside ? cairo_set_source_rgb(cr, 0.05, 0.15, 0.55)
               : cairo_set_source_rgb(cr, 0.8, 0.1, 0.1);
    cairo_arc(cr, dot.at.x, dot.at.y, 4, 0, 2 * M_PI);
    cairo_fill(cr);
  }
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_font_size(cr, kPlotTextSize);
  drawText(cr, band.caption.x, band.caption.y, lines.bandCaption);
  cairo_set_font_size(cr, kPlotNumberSize);
  numbers(cr, band.radiusNumbers);
  cairo_set_font_size(cr, kPlotTextSize);
  drawText(cr, band.radiusName.x, band.radiusName.y, lines.bandRadius, 0.5);
}

}  // namespace

void writePlot(const Report& report, const std::string& path, bool tolerance) {
  const PlotGeometry g = plotGeometry(report, tolerance);
  const PlotLines lines = plotLines(report, translatedPlotTexts(report.input.sets.size()));

  Drawing drawing(path, g.width, g.height);
  cairo_t* cr = drawing.cr();
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);

  // The central hole, where there is no mirror surface to test.
  if (g.holeRight) {
    cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
    cairo_rectangle(cr, g.left, g.top, *g.holeRight - g.left, g.bottom - g.top);
    cairo_fill(cr);
  }

  // Grid: the radius below, nm on the left, waves on the right (one scale).
  cairo_set_font_size(cr, kPlotNumberSize);
  cairo_set_source_rgb(cr, 0, 0, 0);
  numbers(cr, g.radiusNumbers);
  cairo_set_line_width(cr, 0.5);
  horizontalGrid(cr, g, g.grid);
  for (const PlotGridLine& tick : g.waveTicks) {
    cairo_move_to(cr, g.right, tick.y);
    cairo_line_to(cr, g.right + g.waveTick, tick.y);
    cairo_stroke(cr);
    drawText(cr, tick.number.x, tick.number.y, tick.number.text, tick.number.align);
  }

  // The zone edges.
  cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
  const double dash[] = {4, 3};
  cairo_set_dash(cr, dash, 2, 0);
  for (double x : g.zoneEdges) {
    cairo_move_to(cr, x, g.top);
    cairo_line_to(cr, x, g.bottom);
    cairo_stroke(cr);
  }
  cairo_set_dash(cr, nullptr, 0, 0);

  // Zero, the frame, the axis names.
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 0.8);
  cairo_move_to(cr, g.left, g.zeroY);
  cairo_line_to(cr, g.right, g.zeroY);
  cairo_stroke(cr);
  cairo_rectangle(cr, g.left, g.top, g.right - g.left, g.bottom - g.top);
  cairo_stroke(cr);
  cairo_set_font_size(cr, kPlotTextSize);
  drawText(cr, g.radiusName.x, g.radiusName.y, lines.radius, 0.5);
  cairo_save(cr);
  cairo_translate(cr, g.nmName.x, g.nmName.y);
  cairo_rotate(cr, -M_PI / 2);
  drawText(cr, 0, 0, lines.nmAxis, 0.5);
  cairo_restore(cr);
  cairo_save(cr);
  cairo_translate(cr, g.wavesName.x, g.wavesName.y);
  cairo_rotate(cr, M_PI / 2);
  drawText(cr, 0, 0, lines.wavesAxis, 0.5);
  cairo_restore(cr);

  auto profileLine = [&](const std::vector<PlotPoint>& points) {
    for (std::size_t j = 0; j < points.size(); ++j)
      j == 0 ? cairo_move_to(cr, points[j].x, points[j].y)
             : cairo_line_to(cr, points[j].x, points[j].y);
    cairo_stroke(cr);
  };
  if (!g.setLines.empty()) {
    cairo_set_source_rgba(cr, 0.2, 0.45, 0.85, 0.45);
    cairo_set_line_width(cr, 1);
    for (const auto& set : g.setLines) profileLine(set);
  }
  cairo_set_source_rgb(cr, 0.05, 0.15, 0.55);
  cairo_set_line_width(cr, g.profileWidth);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  profileLine(g.profile);
  for (const PlotPoint& p : g.profile) {
    cairo_arc(cr, p.x, p.y, g.dotRadius, 0, 2 * M_PI);
    cairo_fill(cr);
  }

  // The legend, above the frame on the right.
  cairo_set_font_size(cr, kPlotNumberSize);
  cairo_set_source_rgb(cr, 0.05, 0.15, 0.55);
  cairo_set_line_width(cr, 3);
  cairo_move_to(cr, g.legendFrom, g.readingsLegend.lineY);
  cairo_line_to(cr, g.legendTo, g.readingsLegend.lineY);
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  drawText(cr, g.legendText, g.readingsLegend.textY, lines.legend);
  if (!g.setLines.empty()) {
    cairo_set_source_rgba(cr, 0.2, 0.45, 0.85, 0.6);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, g.legendFrom, g.setsLegend.lineY);
    cairo_line_to(cr, g.legendTo, g.setsLegend.lineY);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    drawText(cr, g.legendText, g.setsLegend.textY, lines.setsLegend);
  }

  // The title: the test and its figures.
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, lines.titleSize);
  drawText(cr, g.title.x, g.title.y, lines.title);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, kPlotTextSize);
  drawText(cr, g.figures.x, g.figures.y, lines.figures);
  drawText(cr, g.mirror.x, g.mirror.y, lines.mirror);
  drawText(cr, g.details.x, g.details.y, lines.details);
  if (g.band) drawBand(cr, g, *g.band, lines);
  drawing.finish();
}

}  // namespace cuchilla::report

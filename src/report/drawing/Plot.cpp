// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/drawing/Plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "report/drawing/Axes.h"
#include "report/drawing/Drawing.h"
#include "report/messages/Messages.h"

namespace cuchilla::report {

namespace {

constexpr double kWidth = 900, kHeight = 560;
constexpr double kLeft = 80, kRight = 820, kTop = 90, kBottom = 490;
constexpr double kBandHeight = 330;  // the tolerance panel, below the profile's

// The grid's horizontal lines at every multiple of `step` from lo to hi, each numbered on
// the left; py maps a value to its row on the page.
void horizontalGrid(cairo_t* cr, double lo, double hi, double step,
                    const std::function<double(double)>& py) {
  for (double v = std::ceil(lo / step) * step; v <= hi; v += step) {
    cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
    cairo_move_to(cr, kLeft, py(v));
    cairo_line_to(cr, kRight, py(v));
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    drawText(cr, kLeft - 6, py(v) + 4, number(v, step), 1);
  }
}

// The tolerance panel between `top` and `bottom`: the band +-T(h) = +-T_i h_i / h shaded,
// each zone's reading about the band's focus as a dot at h_i, red when outside.
void drawBand(cairo_t* cr, const Report& report, double top, double bottom,
              const std::function<double(double)>& px) {
  const TestInput& in = report.input;
  const double k = report.zones.front().tolerance * report.zones.front().h;  // T h
  double span = 0;
  for (const ZoneRow& z : report.zones)
    span = std::max({span, z.tolerance, std::fabs(z.bandReading)});
  span *= 1.15;
  auto py = [&](double v) { return (top + bottom) / 2 - (bottom - top) / 2 * v / span; };
  cairo_save(cr);
  cairo_rectangle(cr, kLeft, top, kRight - kLeft, bottom - top);
  cairo_clip(cr);
  const double rMax = in.edges.back();
  const double from = rMax / 1000;  // the band covers the whole panel near the centre
  cairo_set_source_rgb(cr, 0.82, 0.93, 0.82);
  auto at = [&](int step) { return from + (rMax - from) * step / 200; };
  for (int step = 0; step <= 200; ++step) cairo_line_to(cr, px(at(step)), py(k / at(step)));
  for (int step = 200; step >= 0; --step) cairo_line_to(cr, px(at(step)), py(-k / at(step)));
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_restore(cr);

  const double step = niceStep(2 * span, 6);
  cairo_set_font_size(cr, 11);
  cairo_set_line_width(cr, 0.5);
  horizontalGrid(cr, -span, span, step, py);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 0.8);
  cairo_rectangle(cr, kLeft, top, kRight - kLeft, bottom - top);
  cairo_stroke(cr);
  for (const ZoneRow& z : report.zones) {
    z.inside ? cairo_set_source_rgb(cr, 0.05, 0.15, 0.55) : cairo_set_source_rgb(cr, 0.8, 0.1, 0.1);
    cairo_arc(cr, px(z.h), py(z.bandReading), 4, 0, 2 * M_PI);
    cairo_fill(cr);
  }
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_font_size(cr, 12);
  char text[512];
  std::snprintf(text, sizeof text,
                tr("readings about the band's focus (%s), the Millies-Lacroix tolerance shaded"),
                unitName(in.units));
  drawText(cr, kLeft, top - 8, text);
  cairo_set_font_size(cr, 11);
  const double rStep = niceStep(rMax, 8);
  for (double r = 0; r <= rMax * (1 + 1e-9); r += rStep) {
    drawText(cr, px(r), bottom + 16, number(r, rStep), 0.5);
  }
  cairo_set_font_size(cr, 12);
  std::snprintf(text, sizeof text, tr("zone radius h (%s)"), unitName(in.units));
  drawText(cr, (kLeft + kRight) / 2, bottom + 36, text, 0.5);
}

}  // namespace

void writePlot(const Report& report, const std::string& path, bool tolerance) {
  const TestInput& in = report.input;
  const double nm = in.wavelengthNm;
  const double rMax = in.edges.back();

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

  Drawing drawing(path, kWidth, tolerance ? kHeight + kBandHeight : kHeight);
  cairo_t* cr = drawing.cr();
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);

  // The central hole, where there is no mirror surface to test.
  if (in.innerEdge > 0) {
    cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
    cairo_rectangle(cr, px(0), kTop, px(in.innerEdge) - px(0), kBottom - kTop);
    cairo_fill(cr);
  }

  // Grid: the radius below, nm on the left, waves on the right (one scale).
  cairo_set_font_size(cr, 11);
  const double rStep = niceStep(rMax, 8);
  for (double r = 0; r <= rMax * (1 + 1e-9); r += rStep) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    drawText(cr, px(r), kBottom + 16, number(r, rStep), 0.5);
  }
  const double nmStep = niceStep(hi - lo, 8);
  cairo_set_line_width(cr, 0.5);
  horizontalGrid(cr, lo, hi, nmStep, py);
  const double waveStep = niceStep((hi - lo) / nm, 8);
  for (double w = std::ceil(lo / nm / waveStep) * waveStep; w * nm <= hi; w += waveStep) {
    cairo_move_to(cr, kRight, py(w * nm));
    cairo_line_to(cr, kRight + 5, py(w * nm));
    cairo_stroke(cr);
    drawText(cr, kRight + 8, py(w * nm) + 4, number(w, waveStep));
  }

  // The zone edges.
  cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
  const double dash[] = {4, 3};
  cairo_set_dash(cr, dash, 2, 0);
  for (double r : report.radii) {
    cairo_move_to(cr, px(r), kTop);
    cairo_line_to(cr, px(r), kBottom);
    cairo_stroke(cr);
  }
  cairo_set_dash(cr, nullptr, 0, 0);

  // Zero, the frame, the axis names.
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 0.8);
  cairo_move_to(cr, kLeft, py(0));
  cairo_line_to(cr, kRight, py(0));
  cairo_stroke(cr);
  cairo_rectangle(cr, kLeft, kTop, kRight - kLeft, kBottom - kTop);
  cairo_stroke(cr);
  cairo_set_font_size(cr, 12);
  char text[512];
  std::snprintf(text, sizeof text, tr("radius (%s)"), unitName(in.units));
  drawText(cr, (kLeft + kRight) / 2, kBottom + 36, text, 0.5);
  cairo_save(cr);
  cairo_translate(cr, 24, (kTop + kBottom) / 2);
  cairo_rotate(cr, -M_PI / 2);
  drawText(cr, 0, 0, tr("surface error (nm)"), 0.5);
  cairo_restore(cr);
  cairo_save(cr);
  cairo_translate(cr, kWidth - 18, (kTop + kBottom) / 2);
  cairo_rotate(cr, M_PI / 2);
  std::snprintf(text, sizeof text, tr("surface error (waves of %g nm)"), nm);
  drawText(cr, 0, 0, text, 0.5);
  cairo_restore(cr);

  auto profileLine = [&](const std::vector<double>& profile) {
    for (std::size_t j = 0; j < profile.size(); ++j) {
      const double x = px(report.radii[j]), y = py(profile[j] * nm);
      j == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
    }
    cairo_stroke(cr);
  };
  if (report.sets.size() > 1) {
    cairo_set_source_rgba(cr, 0.2, 0.45, 0.85, 0.45);
    cairo_set_line_width(cr, 1);
    for (const SetFigures& set : report.sets) profileLine(set.profile);
  }
  cairo_set_source_rgb(cr, 0.05, 0.15, 0.55);
  cairo_set_line_width(cr, 3);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  profileLine(report.profile);
  for (std::size_t j = 0; j < report.profile.size(); ++j) {
    cairo_arc(cr, px(report.radii[j]), py(report.profile[j] * nm), 3.5, 0, 2 * M_PI);
    cairo_fill(cr);
  }

  // The legend, above the frame on the right.
  cairo_set_font_size(cr, 11);
  const bool several = report.sets.size() > 1;
  const double legendY = 52;
  cairo_set_source_rgb(cr, 0.05, 0.15, 0.55);
  cairo_set_line_width(cr, 3);
  cairo_move_to(cr, kRight - 170, legendY - 4);
  cairo_line_to(cr, kRight - 140, legendY - 4);
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  drawText(cr, kRight - 132, legendY, several ? tr("the averaged readings") : tr("the readings"));
  if (several) {
    cairo_set_source_rgba(cr, 0.2, 0.45, 0.85, 0.6);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, kRight - 170, legendY + 12);
    cairo_line_to(cr, kRight - 140, legendY + 12);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    drawText(cr, kRight - 132, legendY + 16, tr("each set on its own"));
  }

  // The title: the test and its figures.
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 15);
  std::snprintf(text, sizeof text, tr("%s: surface about the best parabola"), in.origin.c_str());
  drawText(cr, kLeft, 30, text);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 12);
  const double pv = 2 * report.bestParabolaSurfaceWaves;
  std::snprintf(text, sizeof text,
                tr("wavefront P-V %.3f waves (1/%.1f), RMS %.3f waves (1/%.1f), Strehl %.3f"), pv,
                pv > 0 ? 1 / pv : 0.0, 2 * report.rmsSurfaceWaves,
                report.rmsSurfaceWaves > 0 ? 1 / (2 * report.rmsSurfaceWaves) : 0.0, report.strehl);
  drawText(cr, kLeft, 52, text);
  std::string conic = report.bestConic ? number(*report.bestConic, 0.001) : "-";
  const double chord = 2 * report.chordSurfaceWaves;
  std::snprintf(text, sizeof text,
                trn("chord 1/%.1f   best-fit conic %s   %zu set   %g nm",
                    "chord 1/%.1f   best-fit conic %s   %zu sets   %g nm", in.sets.size()),
                chord > 0 ? 1 / chord : 0.0, conic.c_str(), in.sets.size(), nm);
  drawText(cr, kLeft, 70, text);
  if (tolerance) {
    drawBand(cr, report, kHeight + 10, kHeight + kBandHeight - 60, [&](double r) { return px(r); });
  }
  drawing.finish();
}

}  // namespace cuchilla::report

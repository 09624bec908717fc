// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/drawing/MapPlot.h"

#include <algorithm>
#include <cmath>

#include "report/drawing/Drawing.h"
#include "report/messages/Messages.h"
#include "report/model/Axes.h"

namespace cuchilla::report {

namespace {

constexpr double kWidth = 760, kHeight = 500;
// The map's square, the colour bar beside it, the profiles to the right.
constexpr double kMapLeft = 30, kMapTop = 50, kMapSize = 400;
constexpr double kBarLeft = 450, kBarWidth = 14;
constexpr double kProfileLeft = 550, kProfileRight = 740;

// Blue (low) through white to red (high), t from -1 to 1.
void heightColour(cairo_t* cr, double t) {
  t = std::clamp(t, -1.0, 1.0);
  const double low[3] = {0.23, 0.30, 0.75}, high[3] = {0.71, 0.02, 0.15};
  const double* end = t < 0 ? low : high;
  const double a = std::abs(t);
  cairo_set_source_rgb(cr, 1 + a * (end[0] - 1), 1 + a * (end[1] - 1), 1 + a * (end[2] - 1));
}

}  // namespace

void writeMapPlot(const MapPicture& m, const std::string& path) {
  Drawing drawing(path, kWidth, kHeight);
  cairo_t* cr = drawing.cr();
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  const int N = m.across;
  const auto at = [&](int i, int j) { return m.heights[std::size_t(j) * N + i]; };
  double extreme = 0;
  for (double h : m.heights)
    if (std::isfinite(h)) extreme = std::max(extreme, std::abs(h));
  if (extreme == 0) extreme = 1;
  // The map: x to the right, y up; a cell of the grid a square of the picture.
  const double radius = -m.x0 + 0.5 * m.cell;  // mm from the centre to the grid's edge
  const double scale = kMapSize / (2 * radius);
  const auto px = [&](double x) { return kMapLeft + kMapSize / 2 + x * scale; };
  const auto py = [&](double y) { return kMapTop + kMapSize / 2 - y * scale; };
  for (int j = 0; j < N; ++j) {
    for (int i = 0; i < N; ++i) {
      const double h = at(i, j);
      if (!std::isfinite(h)) continue;
      heightColour(cr, h / extreme);
      const double x = m.x0 + i * m.cell, y = m.x0 + j * m.cell;
      cairo_rectangle(cr, px(x - m.cell / 2), py(y + m.cell / 2), m.cell * scale + 0.3,
                      m.cell * scale + 0.3);
      cairo_fill(cr);
    }
  }
  // Contours every round step of nm, by marching squares between the cells' centres.
  const double step = niceStep(2 * extreme, 10);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
  cairo_set_line_width(cr, 0.6);
  for (double level = std::ceil(-extreme / step) * step; level <= extreme; level += step) {
    for (int j = 0; j + 1 < N; ++j) {
      for (int i = 0; i + 1 < N; ++i) {
        const double v[4] = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
        if (!std::all_of(v, v + 4, [](double h) { return std::isfinite(h); })) continue;
        const double cx[4] = {0, 1, 1, 0}, cy[4] = {0, 0, 1, 1};
        double points[4][2];
        int count = 0;
        for (int e = 0; e < 4; ++e) {
          const double a = v[e] - level, b = v[(e + 1) % 4] - level;
          if ((a < 0) == (b < 0)) continue;
          const double t = a / (a - b);
          const double x = cx[e] + t * (cx[(e + 1) % 4] - cx[e]);
          const double y = cy[e] + t * (cy[(e + 1) % 4] - cy[e]);
          points[count][0] = px(m.x0 + (i + x) * m.cell);
          points[count][1] = py(m.x0 + (j + y) * m.cell);
          ++count;
        }
        for (int k = 0; k + 1 < count; k += 2) {
          cairo_move_to(cr, points[k][0], points[k][1]);
          cairo_line_to(cr, points[k + 1][0], points[k + 1][1]);
        }
      }
    }
    cairo_stroke(cr);
  }
  // The disc's edge and the axis of astigmatism across it.
  const double rim = radius - 0.5 * m.cell;
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 1);
  cairo_arc(cr, px(0), py(0), (radius)*scale, 0, 2 * M_PI);
  cairo_stroke(cr);
  const double axis = m.axisDegrees * M_PI / 180;
  const double dash[] = {6, 4};
  cairo_set_dash(cr, dash, 2, 0);
  cairo_set_line_width(cr, 1.5);
  cairo_move_to(cr, px(-rim * std::cos(axis)), py(-rim * std::sin(axis)));
  cairo_line_to(cr, px(rim * std::cos(axis)), py(rim * std::sin(axis)));
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
  cairo_set_font_size(cr, 13);
  drawText(cr, kMapLeft, 24,
           formatText(tr("Surface map: wavefront P-V %.1f nm, RMS %.1f nm"), m.pvNm, m.rmsNm));
  cairo_set_font_size(cr, 11);
  drawText(cr, kMapLeft, 40,
           formatText(tr("astigmatism %.1f nm at %.1f° (dashed), wavefront P-V"), m.astigmatismNm,
                      m.axisDegrees));
  drawText(cr, kMapLeft + kMapSize / 2, kMapTop + kMapSize + 20, tr("x (mm), y up"), 0.5);

  // The colour bar: surface nm on the left of it, waves of the wavefront on its right.
  for (int k = 0; k < 200; ++k) {
    heightColour(cr, 1 - k / 100.0);
    cairo_rectangle(cr, kBarLeft, kMapTop + k * kMapSize / 200, kBarWidth, kMapSize / 200 + 0.5);
    cairo_fill(cr);
  }
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 0.8);
  cairo_rectangle(cr, kBarLeft, kMapTop, kBarWidth, kMapSize);
  cairo_stroke(cr);
  cairo_set_font_size(cr, 9);
  const auto barY = [&](double nm) { return kMapTop + kMapSize / 2 - nm / extreme * kMapSize / 2; };
  for (double nm = std::ceil(-extreme / step) * step; nm <= extreme; nm += step) {
    drawText(cr, kBarLeft - 3, barY(nm) + 3, number(nm, step), 1);
    const double waves = 2 * nm / m.wavelengthNm;
    drawText(cr, kBarLeft + kBarWidth + 3, barY(nm) + 3, formatText("%.3f", waves), 0);
  }
  drawText(cr, kBarLeft + kBarWidth / 2, kMapTop - 6, tr("nm | waves"), 0.5);

  // The profiles across the two diameters (the mean of the two middle rows and columns).
  const double top = kMapTop + 30, bottom = kMapTop + kMapSize - 40;
  std::vector<std::pair<double, double>> across, down;
  for (int k = 0; k < N; ++k) {
    const double a = 0.5 * (at(k, N / 2 - 1) + at(k, N / 2));
    const double b = 0.5 * (at(N / 2 - 1, k) + at(N / 2, k));
    if (std::isfinite(a)) across.push_back({m.x0 + k * m.cell, a});
    if (std::isfinite(b)) down.push_back({m.x0 + k * m.cell, b});
  }
  const auto ppx = [&](double x) {
    return kProfileLeft + (kProfileRight - kProfileLeft) * (x + radius) / (2 * radius);
  };
  const auto ppy = [&](double nm) {
    return (top + bottom) / 2 - nm / extreme * (bottom - top) / 2;
  };
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 0.8);
  cairo_rectangle(cr, kProfileLeft, top, kProfileRight - kProfileLeft, bottom - top);
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
  cairo_move_to(cr, kProfileLeft, ppy(0));
  cairo_line_to(cr, kProfileRight, ppy(0));
  cairo_stroke(cr);
  const auto curve = [&](const std::vector<std::pair<double, double>>& points, double r, double g,
                         double b) {
    cairo_set_source_rgb(cr, r, g, b);
    cairo_set_line_width(cr, 1.5);
    for (std::size_t k = 0; k < points.size(); ++k) {
      if (k == 0)
        cairo_move_to(cr, ppx(points[k].first), ppy(points[k].second));
      else
        cairo_line_to(cr, ppx(points[k].first), ppy(points[k].second));
    }
    cairo_stroke(cr);
  };
  curve(across, 0.8, 0.3, 0.0);
  curve(down, 0.1, 0.4, 0.7);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_font_size(cr, 11);
  drawText(cr, kProfileLeft, top - 20, tr("Profiles (surface nm)"));
  cairo_set_source_rgb(cr, 0.8, 0.3, 0.0);
  drawText(cr, kProfileLeft, bottom + 16, tr("along x (horizontal)"));
  cairo_set_source_rgb(cr, 0.1, 0.4, 0.7);
  drawText(cr, kProfileLeft, bottom + 30, tr("along y (vertical)"));
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_font_size(cr, 9);
  drawText(cr, kProfileLeft - 3, ppy(extreme) + 3, number(extreme, step), 1);
  drawText(cr, kProfileLeft - 3, ppy(-extreme) + 3, number(-extreme, step), 1);
  drawText(cr, ppx(-rim), bottom + 44, number(-rim, 1), 0.5);
  drawText(cr, ppx(rim), bottom + 44, number(rim, 1), 0.5);
  drawing.finish();
}

}  // namespace cuchilla::report

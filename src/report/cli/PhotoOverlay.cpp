// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/cli/PhotoOverlay.h"

#include <algorithm>
#include <cmath>

namespace cuchilla::report {

namespace {

struct Colour {
  std::uint8_t r, g, b;
};
constexpr Colour kDisc{255, 64, 64}, kBalanced{64, 255, 64}, kBright{255, 230, 0},
    kDark{64, 128, 255}, kFrame{200, 200, 200};

class Canvas {
 public:
  explicit Canvas(analysis::Raster& raster) : r_(raster) {}
  void dot(double x, double y, Colour c, int size) {
    const int x0 = static_cast<int>(std::floor(x)) - size / 2,
              y0 = static_cast<int>(std::floor(y)) - size / 2;
    for (int yy = y0; yy < y0 + size; ++yy) {
      for (int xx = x0; xx < x0 + size; ++xx) {
        if (xx < 0 || yy < 0 || xx >= r_.width || yy >= r_.height) continue;
        std::uint8_t* p = r_.row(yy) + 3 * xx;
        p[0] = c.r, p[1] = c.g, p[2] = c.b;
      }
    }
  }
  // An arc of the circle about (cx, cy) from angle a0 to a1 (radians, y down).
  void arc(double cx, double cy, double radius, double a0, double a1, Colour c, int size) {
    const int steps = std::max(8, static_cast<int>(radius * std::abs(a1 - a0)));
    for (int i = 0; i <= steps; ++i) {
      const double a = a0 + (a1 - a0) * i / steps;
      dot(cx + radius * std::cos(a), cy + radius * std::sin(a), c, size);
    }
  }
  void line(double x0, double y0, double x1, double y1, Colour c, int size) {
    const int steps = std::max(1, static_cast<int>(std::hypot(x1 - x0, y1 - y0)));
    for (int i = 0; i <= steps; ++i) {
      dot(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, c, size);
    }
  }
  void box(int x0, int y0, int x1, int y1, Colour c) {
    for (int y = std::max(0, y0); y < std::min(r_.height, y1); ++y) {
      for (int x = std::max(0, x0); x < std::min(r_.width, x1); ++x) {
        std::uint8_t* p = r_.row(y) + 3 * x;
        p[0] = c.r, p[1] = c.g, p[2] = c.b;
      }
    }
  }

 private:
  analysis::Raster& r_;
};

}  // namespace

analysis::Raster drawOverlay(const analysis::Raster& picture, const analysis::Disc& disc,
                             const analysis::Zones& zones, double mirrorRadius,
                             const std::vector<analysis::Balance>& balances, double halfAngle) {
  analysis::Raster out(picture.width, picture.height, 3);
  const analysis::Raster grey = analysis::toGrey(picture);
  for (std::size_t i = 0; i < grey.samples.size(); ++i) {
    for (int c = 0; c < 3; ++c) out.samples[3 * i + c] = grey.samples[i];
  }
  Canvas canvas(out);
  const int size = std::max(1, static_cast<int>(disc.radius / 200));
  canvas.arc(disc.x, disc.y, disc.radius, 0, 2 * M_PI, kDisc, size);
  const double scale = disc.radius / mirrorRadius;
  for (std::size_t z = 0; z < zones.count() && z < balances.size(); ++z) {
    const analysis::Balance& b = balances[z];
    const double a = zones.inner(z) * scale, o = zones.outer(z) * scale;
    const bool balanced = b.counts && std::abs(b.right - b.left) <= 2 * b.uncertainty;
    for (int side = 0; side < 2; ++side) {
      const double own = side ? b.right : b.left, other = side ? b.left : b.right;
      const Colour c = balanced ? kBalanced : own > other ? kBright : kDark;
      const double mid = side ? 0 : M_PI;
      canvas.arc(disc.x, disc.y, a, mid - halfAngle, mid + halfAngle, c, size);
      canvas.arc(disc.x, disc.y, o, mid - halfAngle, mid + halfAngle, c, size);
      for (double edge : {mid - halfAngle, mid + halfAngle}) {
        canvas.line(disc.x + a * std::cos(edge), disc.y + a * std::sin(edge),
                    disc.x + o * std::cos(edge), disc.y + o * std::sin(edge), c, size);
      }
    }
  }
  // The bars: under the disc, one pair per zone from the centre outwards, as high as the
  // window's mean light (full height: fully lit).
  const int n = static_cast<int>(zones.count());
  const int barWidth = std::max(2, static_cast<int>(disc.radius / (3 * n + 1)));
  const int height = std::max(8, static_cast<int>(disc.radius / 5));
  const int bottom =
      std::min(out.height - 2, static_cast<int>(disc.y + disc.radius * 1.02) + height + 4);
  int x = static_cast<int>(disc.x - (3 * n - 1) * barWidth / 2.0);
  for (int z = 0; z < n && z < static_cast<int>(balances.size()); ++z) {
    const analysis::Balance& b = balances[z];
    for (int side = 0; side < 2; ++side) {
      const double f = std::clamp(side ? b.right : b.left, 0.0, 1.0);
      canvas.box(x, bottom - height - 1, x + barWidth, bottom + 1, kFrame);
      canvas.box(x + 1, bottom - height, x + barWidth - 1, bottom, {0, 0, 0});
      const Colour c = !b.counts                                         ? kFrame
                       : std::abs(b.right - b.left) <= 2 * b.uncertainty ? kBalanced
                       : (side ? b.right > b.left : b.left > b.right)    ? kBright
                                                                         : kDark;
      canvas.box(x + 1, bottom - static_cast<int>(f * height), x + barWidth - 1, bottom, c);
      x += barWidth;
    }
    x += barWidth;
  }
  return out;
}

}  // namespace cuchilla::report

// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/StrayLight.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace cuchilla::analysis {

namespace {

// A ghost under this share of the light is not looked for.
constexpr double kLeastShare = 0.01;
// Its share must stand this many standard errors above nothing.
constexpr double kSignificance = 8;
// The crescent's far half must show this share of the ghost's light seen over the whole.
constexpr double kFarShare = 0.7;
// The ghost is looked for this far from the disc, in its radii: displaced up to 0.35.
constexpr double kReach = 1.5, kLargestOffset = 0.35;

// The picture's light above its dark ground near the disc: what a ghost's crescent is
// found in. Outside the disc, past the edge's band, each pixel less the median at its
// distance from the disc (the rim's own glow and fringes, which ring the disc evenly) of
// the light less the ghost found so far (whose crescent would lift the median).
class Ground {
 public:
  Ground(const Raster& grey, const std::array<float, 256>& light, const Disc& disc, double band,
         int step)
      : grey_(grey),
        light_(light),
        disc_(disc),
        inner_(disc.radius + band),
        from_(inner_),
        step_(step) {
    const double outer = kReach * disc.radius;
    profile_.assign(static_cast<std::size_t>(outer - inner_) + 1, 0.0f);
    rings(0, 0, 0);
    // The ground under the disc: the median of the outermost rings.
    std::vector<float> far(profile_.end() - std::min<std::ptrdiff_t>(profile_.size(), 8),
                           profile_.end());
    std::nth_element(far.begin(), far.begin() + far.size() / 2, far.end());
    ground_ = far.empty() ? 0 : far[far.size() / 2];
  }

  // The median of each pixel-wide ring, less the ghost's light.
  void rings(int ox, int oy, double share) {
    std::vector<std::vector<float>> values(profile_.size());
    forOutside(step_, [&](int x, int y, double d) {
      double v = light_[grey_.row(y)[x]];
      const long sx = x - ox, sy = y - oy;
      if (share > 0 && inFrame(sx, sy)) v -= share * above(int(sx), int(sy));
      values[static_cast<std::size_t>(d - inner_)].push_back(static_cast<float>(v));
    });
    for (std::size_t r = 0; r < values.size(); ++r) {
      auto& ring = values[r];
      if (ring.empty()) continue;
      std::nth_element(ring.begin(), ring.begin() + ring.size() / 2, ring.end());
      profile_[r] = ring[ring.size() / 2];
    }
  }

  // Calls f(x, y, distance) for the pixels outside, every `step` of each row and column
  // (their list kept for each step, as every displacement tried goes over them).
  template <typename F>
  void forOutside(int step, F f) const {
    std::size_t k = 0;
    while (k + 1 < kSteps && steps_[k] != step && steps_[k] != 0) ++k;
    std::vector<Outside>& list = outside_[k];
    if (steps_[k] != step) list.clear(), steps_[k] = step;
    if (list.empty()) {
      const double outer = kReach * disc_.radius;
      const int y0 = std::max(0, static_cast<int>(disc_.y - outer));
      const int y1 = std::min(grey_.height - 1, static_cast<int>(disc_.y + outer));
      const int x0 = std::max(0, static_cast<int>(disc_.x - outer));
      const int x1 = std::min(grey_.width - 1, static_cast<int>(disc_.x + outer));
      for (int y = y0; y <= y1; y += step) {
        for (int x = x0; x <= x1; x += step) {
          double mx = 0, my = 0;
          disc_.toMirror(x + 0.5 - disc_.x, y + 0.5 - disc_.y, mx, my);
          const double d = std::hypot(mx, my);
          if (d >= inner_ && d < outer) list.push_back({x, y, d});
        }
      }
    }
    for (const Outside& o : list) {
      if (o.d >= from_) f(o.x, o.y, o.d);
    }
  }
  // The light above the dark ground at a pixel, and outside less its ring's median.
  double above(int x, int y) const { return light_[grey_.row(y)[x]] - ground_; }
  double excess(int x, int y, double d) const {
    return light_[grey_.row(y)[x]] - profile_[static_cast<std::size_t>(d - inner_)];
  }
  // The pixels looked at from this distance from the centre on (the band's edge at first).
  void from(double distance) { from_ = std::max(inner_, distance); }
  bool inFrame(long x, long y) const {
    return x >= 0 && y >= 0 && x < grey_.width && y < grey_.height;
  }

 private:
  const Raster& grey_;
  const std::array<float, 256>& light_;
  Disc disc_;
  double inner_, from_;
  int step_;  // the rings' medians from every step_-th pixel of every step_-th row
  std::vector<float> profile_;
  float ground_ = 0;
  struct Outside {
    int x, y;
    double d;
  };
  static constexpr std::size_t kSteps = 3;  // the steps the search uses
  mutable int steps_[kSteps] = {0, 0, 0};
  mutable std::vector<Outside> outside_[kSteps];
};

// The fit of the light outside against the disc's light displaced by (ox, oy) whole
// pixels, every `step` pixel: the share that explains it best and how much it explains.
struct Fit {
  double share = 0, explained = 0, error = 0;
};

Fit fitAt(const Ground& g, int ox, int oy, int step) {
  double sxy = 0, sxx = 0, syy = 0;
  long n = 0;
  g.forOutside(step, [&](int x, int y, double d) {
    const long sx = x - ox, sy = y - oy;
    if (!g.inFrame(sx, sy)) return;
    const double source = g.above(static_cast<int>(sx), static_cast<int>(sy));
    const double seen = g.excess(x, y, d);
    sxy += seen * source, sxx += source * source, syy += seen * seen;
    ++n;
  });
  Fit fit;
  if (sxx <= 0 || n < 3) return fit;
  fit.share = sxy / sxx;
  fit.explained = sxy > 0 ? sxy * sxy / sxx : 0;
  const double residual = std::max(0.0, syy - fit.explained) / (n - 1);
  fit.error = std::sqrt(residual / sxx);
  return fit;
}

}  // namespace

Ghost findGhost(const Raster& grey, const std::array<float, 256>& light, const Disc& disc) {
  Ghost none;
  if (grey.channels != 1 || !(disc.radius >= 8)) return none;
  const double band = std::max(12.0, 4 * disc.edge);
  // Room for a crescent past twice the band within the reach looked at.
  if (!std::isfinite(band) || (kReach - 1) * disc.radius < 2 * band + 2) return none;
  // A coarse search over every displacement that leaves a crescent past the band, on a
  // sparse grid of pixels; then finer about the best, down to whole pixels.
  const int largest = static_cast<int>(std::ceil(kLargestOffset * disc.radius));
  const int coarse = std::max(1, static_cast<int>(disc.radius / 40));
  const int sparse = std::max(2, static_cast<int>(disc.radius / 100));
  Ground ground(grey, light, disc, band, std::max(2, sparse / 2));
  int bx = 0, by = 0;
  double best = 0;
  for (int oy = -largest; oy <= largest; oy += coarse) {
    for (int ox = -largest; ox <= largest; ox += coarse) {
      if (std::hypot(ox, oy) <= band) continue;
      const Fit f = fitAt(ground, ox, oy, 2 * sparse);
      if (f.explained > best) best = f.explained, bx = ox, by = oy;
    }
  }
  if (best <= 0) return none;
  const int fine = std::max(1, sparse / 2);
  best = fitAt(ground, bx, by, fine).explained;
  for (int step = std::max(1, coarse / 2); step >= 1; step /= 2) {
    bool moved = true;
    while (moved) {
      moved = false;
      const int cx = bx, cy = by;
      for (int dy = -step; dy <= step; dy += step) {
        for (int dx = -step; dx <= step; dx += step) {
          if (dx == 0 && dy == 0) continue;
          const double e = fitAt(ground, cx + dx, cy + dy, fine).explained;
          if (e > best) best = e, bx = cx + dx, by = cy + dy, moved = true;
        }
      }
    }
  }
  // Within a pixel: a parabola through the best and its neighbours on each axis.
  const auto explained = [&](int ox, int oy) { return fitAt(ground, ox, oy, fine).explained; };
  const double e0 = explained(bx, by);
  const auto vertex = [&](double minus, double plus) {
    const double curve = minus - 2 * e0 + plus;
    return curve < 0 ? std::clamp(0.5 * (minus - plus) / curve, -0.5, 0.5) : 0.0;
  };
  const double fx = vertex(explained(bx - 1, by), explained(bx + 1, by));
  const double fy = vertex(explained(bx, by - 1), explained(bx, by + 1));
  // The rings' medians again without the ghost's crescent, and its share found again.
  // (The crescent lifts them by less than a third of its light: a share under half the
  // least is none.)
  Fit f = fitAt(ground, bx, by, fine);
  if (f.share < 0.5 * kLeastShare) return none;
  for (int i = 0; i < 12; ++i) {
    ground.rings(bx, by, f.share);
    const double last = f.share;
    f = fitAt(ground, bx, by, fine);
    if (std::abs(f.share - last) < 1e-3 * last) break;
  }
  if (f.share < kLeastShare || f.share < kSignificance * f.error) return none;
  // A ghost's crescent is as bright at its far side as near the disc; light that fades
  // away from the rim (its fringes, its glow) is not a ghost.
  ground.from(disc.radius + 2 * band);
  const Fit far = fitAt(ground, bx, by, fine);
  if (far.share < kFarShare * f.share || far.share < kSignificance * far.error) return none;
  if (std::abs(bx) >= largest || std::abs(by) >= largest) return none;
  return {bx + fx, by + fy, f.share};
}

}  // namespace cuchilla::analysis

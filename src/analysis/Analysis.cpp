// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/Analysis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <numeric>
#include <optional>

namespace cuchilla::analysis {

AnalysisError::AnalysisError(Kind kind, std::string what, int picture, int zone, double from,
                             double to, double share)
    : std::runtime_error(std::move(what)),
      kind_(kind),
      picture_(picture),
      zone_(zone),
      from_(from),
      to_(to),
      share_(share) {}

LightTable lightTable(const ToneCurve& tone) {
  // The curve inverted by bisection at each level (it rises from 0 at 0 to 1 at 1).
  Camera camera;
  camera.tone = tone.tone;
  camera.gamma = tone.gamma;
  camera.contrast = tone.contrast;
  LightTable table{};
  for (int v = 0; v < 256; ++v) {
    double lo = 0, hi = 1;
    for (int i = 0; i < 40; ++i) {
      const double mid = 0.5 * (lo + hi);
      (255 * toneCurve(camera, mid) < v ? lo : hi) = mid;
    }
    table[v] = static_cast<float>(255 * 0.5 * (lo + hi));
  }
  return table;
}

namespace {

// A window whose mean fraction is below this, or above 1 minus it, is all dark or all light.
constexpr double kSaturated = 0.03;
// Each window is cut into this many sectors by angle, each paired with its mirror image.
constexpr int kSectors = 16;
// The side of the subsets' cells, pixels: the size of a JPEG block, whose errors are shared
// within it.
constexpr double kCell = 8;
// How far a picture's contrast may bend away from the line through the pictures nearer the
// null before it is left out of the fit.
constexpr double kBend = 0.005;
// A zone whose windows have no pixel at more than this share of its radii (by weight) is
// not read: its balance would be another zone's.
constexpr double kLostShare = 0.01;
// With the target known, up to this share of a zone's weight may be made up for.
constexpr double kCorrectedShare = 0.3;
// The standard uncertainty of the disc's radius, as a share of its edge's width (from 3/4
// to 1/4 of the light).
constexpr double kRadiusUncertainty = 0.1;
// The width of a sharp disc's edge (from 3/4 to 1/4 of the light) as the pictures' rim
// checks measure it, in pixels: what the pixels alone give it.
constexpr double kSharpEdge = 0.85;
// The share of the blur's correction of a zone's reading added to its uncertainty.
constexpr double kBlurModel = 0.2;
// Pictures fitted on each side of a zone's null, at most.
constexpr int kFittedPerSide = 3;
// The window pairs sampled in each picture for finding the tone curve, about.
constexpr std::size_t kTonePairs = 40000;

double sampleAt(const Raster& grey, const LightTable& light, double x, double y) {
  // Bilinear in light, about the pixels' centres; the picture's border repeated.
  const double fx = std::clamp(x - 0.5, 0.0, grey.width - 1.0);
  const double fy = std::clamp(y - 0.5, 0.0, grey.height - 1.0);
  const int x0 = std::min(static_cast<int>(fx), grey.width - 2 < 0 ? 0 : grey.width - 2);
  const int y0 = std::min(static_cast<int>(fy), grey.height - 2 < 0 ? 0 : grey.height - 2);
  const int x1 = std::min(x0 + 1, grey.width - 1), y1 = std::min(y0 + 1, grey.height - 1);
  const double tx = fx - x0, ty = fy - y0;
  const auto at = [&](int xx, int yy) { return double(light[grey.row(yy)[xx]]); };
  return (1 - ty) * ((1 - tx) * at(x0, y0) + tx * at(x1, y0)) +
         ty * ((1 - tx) * at(x0, y1) + tx * at(x1, y1));
}

// Solves the n x n system m x = v in place (Gaussian elimination with partial pivoting).
bool solve(std::vector<std::vector<double>>& m, std::vector<double>& v) {
  const std::size_t n = v.size();
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t pivot = c;
    for (std::size_t r = c + 1; r < n; ++r) {
      if (std::abs(m[r][c]) > std::abs(m[pivot][c])) pivot = r;
    }
    if (std::abs(m[pivot][c]) < 1e-300) return false;
    std::swap(m[c], m[pivot]);
    std::swap(v[c], v[pivot]);
    for (std::size_t r = c + 1; r < n; ++r) {
      const double f = m[r][c] / m[c][c];
      for (std::size_t k = c; k < n; ++k) m[r][k] -= f * m[c][k];
      v[r] -= f * v[c];
    }
  }
  for (std::size_t c = n; c-- > 0;) {
    for (std::size_t k = c + 1; k < n; ++k) v[c] -= m[c][k] * v[k];
    v[c] /= m[c][c];
  }
  return true;
}

// The ellipse through points by least squares: the conic A u^2 + B uv + C v^2 + D u + E v = 1
// about the points' mean (in units of their spread, for the system's conditioning), its
// centre, semi-axes and the major axis' direction.
bool fitEllipse(const std::vector<double>& xs, const std::vector<double>& ys, Disc& disc) {
  const std::size_t n = xs.size();
  if (n < 8) return false;
  double mx = 0, my = 0;
  for (std::size_t i = 0; i < n; ++i) mx += xs[i], my += ys[i];
  mx /= n;
  my /= n;
  double spread = 0;
  for (std::size_t i = 0; i < n; ++i) spread += std::hypot(xs[i] - mx, ys[i] - my);
  spread /= n;
  if (!(spread > 0)) return false;
  std::vector<std::vector<double>> m(5, std::vector<double>(5, 0.0));
  std::vector<double> v(5, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    const double u = (xs[i] - mx) / spread, w = (ys[i] - my) / spread;
    const double row[5] = {u * u, u * w, w * w, u, w};
    for (int r = 0; r < 5; ++r) {
      for (int c = 0; c < 5; ++c) m[r][c] += row[r] * row[c];
      v[r] += row[r];
    }
  }
  if (!solve(m, v)) return false;
  const double A = v[0], B = v[1], C = v[2], D = v[3], E = v[4];
  const double det = 4 * A * C - B * B;
  if (!(det > 0)) return false;
  // The centre, where the gradient vanishes; the constant there; the axes from the
  // quadratic part's eigenvalues.
  const double uc = (B * E - 2 * C * D) / det, vc = (B * D - 2 * A * E) / det;
  const double level = 1 - (A * uc * uc + B * uc * vc + C * vc * vc + D * uc + E * vc);
  const double mean = 0.5 * (A + C), half = std::hypot(0.5 * (A - C), 0.5 * B);
  const double small = mean - half, large = mean + half;  // eigenvalues
  if (!(small > 0) || !(level > 0)) return false;
  disc.x = mx + uc * spread;
  disc.y = my + vc * spread;
  disc.radius = std::sqrt(level / small) * spread;
  disc.minor = std::sqrt(level / large) * spread;
  // The major axis: the eigenvector of the smaller eigenvalue.
  disc.axis = 0.5 * std::atan2(B, A - C) + std::numbers::pi / 2;
  disc.axis = std::remainder(disc.axis, std::numbers::pi);
  return std::isfinite(disc.radius) && std::isfinite(disc.minor) && disc.radius > 0;
}

}  // namespace

Disc findDisc(const Raster& grey, int pictureIndex, const ToneCurve& tone) {
  const auto fail = [&] {
    return AnalysisError(AnalysisError::Kind::NoDisc, "no disc found", pictureIndex);
  };
  if (grey.width < 8 || grey.height < 8) throw fail();
  const LightTable light = lightTable(tone);
  // A first estimate: the pixels above the light halfway between the dark ground and the
  // bright disc, their centroid and their area.
  std::vector<std::size_t> histogram(256, 0);
  for (std::uint8_t v : grey.samples) ++histogram[v];
  const std::size_t count = grey.samples.size();
  auto quantile = [&](double q) {
    std::size_t sum = 0;
    for (int v = 0; v < 256; ++v) {
      sum += histogram[v];
      if (sum >= q * count) return v;
    }
    return 255;
  };
  const int darkLevel = quantile(0.02), brightLevel = quantile(0.995);
  if (brightLevel - darkLevel < 24) throw fail();
  const double dark = light[darkLevel], bright = light[brightLevel];
  const double level = 0.5 * (dark + bright);
  double sx = 0, sy = 0, area = 0;
  for (int y = 0; y < grey.height; ++y) {
    const std::uint8_t* row = grey.row(y);
    for (int x = 0; x < grey.width; ++x) {
      if (light[row[x]] > level) sx += x + 0.5, sy += y + 0.5, area += 1;
    }
  }
  if (area < 50) throw fail();
  Disc disc{sx / area, sy / area, std::sqrt(area / std::numbers::pi)};
  // The edge along rays: where the profile crosses halfway between the light just inside
  // and just outside; rays without that contrast (a shadow at the edge) are left out.
  std::vector<double> widths;  // the edge's, along the last pass' rays
  std::vector<double> steps;   // the step of equal light less the half-light crossing
  for (int pass = 0; pass < 3; ++pass) {
    std::vector<double> xs, ys;
    widths.clear();
    steps.clear();
    const int rays = 720;
    // The first pass searches 30 % of the radius either side, the others 8 pixels.
    const double reach = pass == 0 ? 0.3 * disc.radius : 8;
    for (int k = 0; k < rays; ++k) {
      const double angle = 2 * std::numbers::pi * k / rays;
      const double cx = std::cos(angle), cy = std::sin(angle);
      const double edgeAt = disc.edgeAlong(angle);
      const double from = std::max(0.0, edgeAt - reach), to = edgeAt + reach;
      // A ray that leaves the picture would read its border's light as the dark outside.
      const auto inPicture = [&](double d) {
        const double x = disc.x + d * cx, y = disc.y + d * cy;
        return x >= 0 && y >= 0 && x <= grey.width && y <= grey.height;
      };
      if (!inPicture(from) || !inPicture(to)) continue;
      const double step = std::max(0.25, (to - from) / 256);
      const int n = static_cast<int>((to - from) / step) + 1;
      std::vector<double> profile(n);
      for (int i = 0; i < n; ++i) {
        const double d = from + i * step;
        profile[i] = sampleAt(grey, light, disc.x + d * cx, disc.y + d * cy);
      }
      const int edge = n / 8;
      const double inside = std::accumulate(profile.begin(), profile.begin() + edge, 0.0) / edge;
      const double outside = std::accumulate(profile.end() - edge, profile.end(), 0.0) / edge;
      if (inside - outside < 0.25 * (bright - dark)) continue;
      const double half = 0.5 * (inside + outside);
      // The last crossing from above to below the half level, walking outwards.
      int cross = -1;
      for (int i = 1; i < n; ++i) {
        if (profile[i - 1] >= half && profile[i] < half) cross = i;
      }
      if (cross < 0) continue;
      const double t = (profile[cross - 1] - half) / (profile[cross - 1] - profile[cross]);
      const double d = from + (cross - 1 + t) * step;
      xs.push_back(disc.x + d * cx);
      ys.push_back(disc.y + d * cy);
      // The light at a point of the profile, as a share of the step from outside to inside.
      const auto share = [&](int i) { return (profile[i] - outside) / (inside - outside); };
      // The edge's width: from the last fall through 3/4 of the way from the dark to the
      // light to the last through 1/4.
      const auto lastFall = [&](double level) {
        double at = -1;
        for (int i = 1; i < n; ++i) {
          if (profile[i - 1] >= level && profile[i] < level) {
            at = i - 1 + (profile[i - 1] - level) / (profile[i - 1] - profile[i]);
          }
        }
        return at;
      };
      const double high = lastFall(outside + 0.75 * (inside - outside));
      const double low = lastFall(outside + 0.25 * (inside - outside));
      if (high >= 0 && low >= high) {
        widths.push_back((low - high) * step);
        // Past twice its width, an edge blurred evenly holds no light: light there rings
        // out past the rim.
        const double past = (cross - 1 + t) + 2 * (low - high);
        double out = 0;
        for (int i = static_cast<int>(std::ceil(past)); i + 1 < n; ++i)
          out += 0.5 * (share(i) + share(i + 1)) * step;
        steps.push_back(out);
      }
    }
    Disc fitted;
    if (xs.size() < rays / 8 || !fitEllipse(xs, ys, fitted)) throw fail();
    disc = fitted;
  }
  if (!widths.empty()) {
    std::nth_element(widths.begin(), widths.begin() + widths.size() / 2, widths.end());
    disc.edge = widths[widths.size() / 2];
  }
  if (!steps.empty()) {
    std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
    disc.shape = steps[steps.size() / 2];
  }
  return disc;
}

// A pixel of a zone's right window and the mirror image of it in the left window (across
// the mirror's vertical diameter): the right pixel's offset in the picture, the offset of
// the pixel above and left of the mirror image (which lies a share fx of the way to the
// next pixel along the row and fy to the next row), the bin (zone x sectors + sector), the
// weight (the share of the pixel's radial extent inside the zone) and the reciprocals of
// the reference's light at both.
struct WindowPair {
  std::uint32_t right, left;
  std::uint32_t bin;
  float weight;
  float scaleRight, scaleLeft;
  float fx, fy;
};

class WindowMap {
 public:
  std::vector<WindowPair> pairs;
  std::vector<std::uint32_t> ground;  // offsets of the dark ground's samples
  std::size_t zones = 0;
  std::size_t width = 0;
  LightTable light{};
  WindowNotes notes;
  std::vector<std::uint32_t> sampled;  // the pairs sampled for the tone curve
  std::optional<ToneSample> referenceSample;
  Ghost ghost;  // taken out of every picture's light
};

namespace {

// The light `own` at a point (sampleAt's coordinates) less the ghost's there: the light
// displaced by the ghost's offset times its share, less the ghost's own ghost.
double withoutGhost(const Raster& grey, const LightTable& light, const Ghost& g, double own,
                    double x, double y) {
  if (g.share <= 0) return own;
  return own - g.share * sampleAt(grey, light, x - g.x, y - g.y) +
         g.share * g.share * sampleAt(grey, light, x - 2 * g.x, y - 2 * g.y);
}

double groundLevel(const Raster& grey, const LightTable& light,
                   const std::vector<std::uint32_t>& ground, const Ghost& ghost = {}) {
  if (ground.empty()) return 0;
  double sum = 0;
  for (std::uint32_t o : ground) {
    const double own = light[grey.samples[o]];
    sum += ghost.share > 0
               ? withoutGhost(grey, light, ghost, own, o % grey.width + 0.5, o / grey.width + 0.5)
               : own;
  }
  return sum / ground.size();
}

}  // namespace

void checkDisc(const Disc& disc, int width, int height, const Zones& zones, double mirrorRadius) {
  // Every bound below keeps the pixel arithmetic of the windows and the ground well inside
  // the range of int.
  const double diagonal = std::hypot(width, height);
  bool fits = disc.x >= 0 && disc.x <= width && disc.y >= 0 && disc.y <= height &&
              disc.radius >= 1 && disc.radius <= diagonal && mirrorRadius > 0;
  for (double e : zones.edges) fits = fits && std::abs(e / mirrorRadius) <= 2;
  fits = fits && std::abs(zones.innerEdge / mirrorRadius) <= 2;
  if (!fits) {
    throw AnalysisError(AnalysisError::Kind::DiscOutside, "the disc does not lie in the picture");
  }
}

Measurer::Measurer(const Zones& zones, double mirrorRadius, const Disc& disc, int width, int height,
                   const Raster* reference, double halfAngle, double fullLight,
                   const ToneCurve& tone, const Ghost& ghost)
    : map_(std::make_unique<WindowMap>()) {
  WindowMap& map = *map_;
  map.light = lightTable(tone);
  map.ghost = ghost;
  const LightTable& light = map.light;
  checkDisc(disc, width, height, zones, mirrorRadius);
  // The zones' edges in pixels, each as its share of the mirror's radius (a ratio, which a
  // mirror however small cannot overflow).
  std::vector<double> radii{disc.radius * (zones.innerEdge / mirrorRadius)};
  for (double e : zones.edges) radii.push_back(disc.radius * (e / mirrorRadius));
  const double pixelsPerUnit = disc.radius / mirrorRadius;  // for the rings' radii alone
  map.zones = zones.count();
  map.width = static_cast<std::size_t>(width);
  map.notes.outside.assign(zones.count(), 0.0);
  std::vector<double> total(zones.count(), 0.0);

  // The dark ground: a ring outside the disc from 1.08 to 1.3 radii, every third pixel.
  const double groundIn = 1.08 * disc.radius, groundOut = 1.3 * disc.radius;
  for (int y = std::max(0, static_cast<int>(disc.y - groundOut)) / 3 * 3;
       y < std::min(height, static_cast<int>(disc.y + groundOut) + 1); y += 3) {
    const double dy = y + 0.5 - disc.y;
    const double reach = std::sqrt(std::max(0.0, groundOut * groundOut - dy * dy));
    const double hole = std::sqrt(std::max(0.0, groundIn * groundIn - dy * dy));
    for (const auto& [from, to] :
         {std::pair{disc.x - reach, disc.x - hole}, std::pair{disc.x + hole, disc.x + reach}}) {
      for (int x = std::max(0, static_cast<int>(from)) / 3 * 3;
           x < std::min(width, static_cast<int>(to) + 1); x += 3) {
        const double d = std::hypot(x + 0.5 - disc.x, dy);
        if (d > groundIn && d < groundOut) {
          map.ground.push_back(static_cast<std::uint32_t>(std::size_t(y) * width + x));
        }
      }
    }
  }
  // The reference's light per pixel, above its own ground; without a reference, one level
  // for the whole disc.
  const double referenceGround = reference ? groundLevel(*reference, light, map.ground, ghost) : 0;
  if (reference) {
    // How much of the disc the reference shows at white, every other pixel of every other
    // row.
    std::size_t inside = 0, white = 0;
    for (int y = std::max(0, static_cast<int>(disc.y - disc.radius));
         y < std::min(height, static_cast<int>(disc.y + disc.radius) + 1); y += 2) {
      for (int x = std::max(0, static_cast<int>(disc.x - disc.radius));
           x < std::min(width, static_cast<int>(disc.x + disc.radius) + 1); x += 2) {
        double mx = 0, my = 0;
        disc.toMirror(x + 0.5 - disc.x, y + 0.5 - disc.y, mx, my);
        if (std::hypot(mx, my) >= disc.radius) continue;
        ++inside;
        white += reference->row(y)[x] >= kWhite;
      }
    }
    map.notes.referenceWhite = inside ? double(white) / inside : 0;
  }

  const double slope = std::tan(halfAngle);
  const double inner = std::max(0.0, radii.front() - 0.5), outer = radii.back() + 0.5;
  // About the right window's area, and a pixel in two zones on each zone's edges; never
  // more than the picture holds, whatever the disc.
  const double windowArea =
      halfAngle * (outer * outer - inner * inner) + 2 * halfAngle * outer * (zones.count() + 1);
  const double picture = 2.0 * static_cast<double>(width) * static_cast<double>(height);
  map.pairs.reserve(static_cast<std::size_t>(std::min(windowArea, picture)));
  // The rings, a pixel wide about the disc's centre, of each zone: the weight the whole
  // ring has and the weight of its pairs kept.
  const std::size_t rings = static_cast<std::size_t>(outer) + 1;
  std::vector<double> ringFull(zones.count() * rings, 0.0), ringKept(zones.count() * rings, 0.0);
  std::vector<std::uint32_t> pairRing;
  // The picture's rows and columns that can hold the right window (the disc's whole
  // bounding box when it is tilted).
  const double reachY = disc.round() ? outer * std::sin(halfAngle) + 1 : outer + 1;
  const double reachX = outer + 1;
  const int y0 = static_cast<int>(std::floor(disc.y - reachY));
  const int y1 = static_cast<int>(std::ceil(disc.y + reachY));
  const int x0 = static_cast<int>(std::floor(disc.round() ? disc.x : disc.x - reachX));
  const int x1 = static_cast<int>(std::ceil(disc.x + reachX));
  const auto inPicture = [&](long x, long y) {
    return x >= 0 && x < width && y >= 0 && y < height;
  };
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      // The pixel on the mirror, in pixels of its radius.
      double dx = 0, dy = 0;
      disc.toMirror(x + 0.5 - disc.x, y + 0.5 - disc.y, dx, dy);
      if (dx <= 0 || std::abs(dy) > slope * dx) continue;
      const double d = std::hypot(dx, dy);
      if (d - 0.5 >= radii.back() || d + 0.5 <= radii.front()) continue;
      // The subset: cells about 8 pixels on a side in rings 8 pixels wide about the disc's
      // centre, a multiple of the subsets' number in each ring, dealt out in turn along it
      // (so that every subset has the same share of every radius).
      const int cellRing = static_cast<int>(d / kCell);
      const int cells =
          kSectors *
          std::max(1, static_cast<int>(std::lround(d * 2 * halfAngle / kCell / kSectors)));
      const double t = std::clamp((-dy / dx + slope) / (2 * slope), 0.0, 0.999999);
      const int sector = (static_cast<int>(t * cells) + 5 * cellRing) % kSectors;
      // The mirror image across the mirror's vertical diameter, back in the picture, and
      // the four pixels about it (in the pixel centres' coordinates).
      double mx = 0, my = 0;
      disc.toPicture(-dx, dy, mx, my);
      const double sx = disc.x + mx - 0.5, sy = disc.y + my - 0.5;
      const long lx = static_cast<long>(std::floor(sx)), ly = static_cast<long>(std::floor(sy));
      const float fx = static_cast<float>(sx - lx), fy = static_cast<float>(sy - ly);
      // Both pixels of the pair in the frame, else neither counts.
      const bool inFrame = inPicture(x, y) && inPicture(lx, ly) && inPicture(lx + 1, ly + 1);
      float scaleRight = 1, scaleLeft = 1;
      bool lit = inFrame;
      if (inFrame && reference) {
        const std::uint8_t* row = reference->row(y);
        const std::uint8_t* top = reference->row(static_cast<int>(ly));
        const std::uint8_t* bottom = reference->row(static_cast<int>(ly + 1));
        // A pair where the reference is white on either side is left out.
        const auto clipped = [](std::uint8_t v, float share) { return share > 0 && v >= kWhite; };
        const bool white = row[x] >= kWhite || clipped(top[lx], (1 - fx) * (1 - fy)) ||
                           clipped(top[lx + 1], fx * (1 - fy)) ||
                           clipped(bottom[lx], (1 - fx) * fy) || clipped(bottom[lx + 1], fx * fy);
        const double right =
            withoutGhost(*reference, light, ghost, light[row[x]], x + 0.5, y + 0.5) -
            referenceGround;
        const double left =
            withoutGhost(*reference, light, ghost,
                         (1 - fy) * ((1 - fx) * light[top[lx]] + fx * light[top[lx + 1]]) +
                             fy * ((1 - fx) * light[bottom[lx]] + fx * light[bottom[lx + 1]]),
                         sx + 0.5, sy + 0.5) -
            referenceGround;
        lit = !white && right >= 8 && left >= 8;
        scaleRight = static_cast<float>(1 / right);
        scaleLeft = static_cast<float>(1 / left);
      }
      std::size_t z = std::upper_bound(radii.begin(), radii.end(), d - 0.5) - radii.begin();
      z = z == 0 ? 0 : z - 1;
      for (; z < zones.count() && radii[z] < d + 0.5; ++z) {
        const double overlap = std::min(d + 0.5, radii[z + 1]) - std::max(d - 0.5, radii[z]);
        if (overlap <= 0) continue;
        // The ring's weight: each pixel's share of it times cos(phi), what its light
        // adds to the balance for a given rho.
        const std::size_t ring = z * rings + std::min(rings - 1, static_cast<std::size_t>(d));
        const double part = overlap * dx / d;
        total[z] += overlap;
        ringFull[ring] += part;
        if (!inFrame) map.notes.outside[z] += overlap;
        if (!inFrame || !lit) continue;
        ringKept[ring] += part;
        map.pairs.push_back({static_cast<std::uint32_t>(std::size_t(y) * width + x),
                             static_cast<std::uint32_t>(std::size_t(ly) * width + lx),
                             static_cast<std::uint32_t>(z * kSectors + sector),
                             static_cast<float>(overlap), scaleRight, scaleLeft, fx, fy});
        pairRing.push_back(static_cast<std::uint32_t>(ring));
      }
    }
  }
  // Where some of a ring's pairs are left out (the frame cuts it, the reference is white
  // or dark there), the rest stand for the whole ring: the zone keeps the weight of each
  // radius, which is what its balance depends on. Rings left with nothing are lost.
  std::vector<double> lost(zones.count(), 0.0);
  for (std::size_t ring = 0; ring < ringFull.size(); ++ring) {
    if (ringFull[ring] > 0 && ringKept[ring] <= 0) lost[ring / rings] += ringFull[ring];
  }
  for (std::size_t i = 0; i < map.pairs.size(); ++i) {
    const std::size_t ring = pairRing[i];
    map.pairs[i].weight *= static_cast<float>(ringFull[ring] / ringKept[ring]);
  }
  map.notes.lost.assign(zones.count(), 0.0);
  std::vector<double> zoneFull(zones.count(), 0.0);
  for (std::size_t ring = 0; ring < ringFull.size(); ++ring)
    zoneFull[ring / rings] += ringFull[ring];
  for (std::size_t z = 0; z < zones.count(); ++z) {
    if (total[z] > 0) map.notes.outside[z] /= total[z];
    if (zoneFull[z] > 0) map.notes.lost[z] = lost[z] / zoneFull[z];
  }
  // Each zone's rings: their radii on the mirror, their whole weight and the weight seen.
  map.notes.rings.resize(zones.count());
  for (std::size_t ring = 0; ring < ringFull.size(); ++ring) {
    if (ringFull[ring] <= 0) continue;
    map.notes.rings[ring / rings].push_back({((ring % rings) + 0.5) / pixelsPerUnit, ringFull[ring],
                                             ringKept[ring] > 0 ? ringFull[ring] : 0});
  }
  if (!reference) {
    for (WindowPair& p : map.pairs) {
      p.scaleRight = p.scaleLeft = static_cast<float>(1 / fullLight);
    }
  }
  // The pairs sampled in couples of neighbours (two pixels side by side, not one pixel in
  // two zones): each is placed by its neighbour's balance, whose noise is not its own.
  const std::size_t every = std::max<std::size_t>(2, map.pairs.size() / kTonePairs);
  for (std::size_t i = 0; i + 1 < map.pairs.size(); i += every) {
    std::size_t j = i + 1;
    while (j < map.pairs.size() && map.pairs[j].right == map.pairs[i].right) ++j;
    if (j == map.pairs.size()) break;
    map.sampled.push_back(static_cast<std::uint32_t>(i));
    map.sampled.push_back(static_cast<std::uint32_t>(j));
  }
  if (reference) map.referenceSample = sample(*reference);
}

ToneSample Measurer::sample(const Raster& grey) const {
  const WindowMap& map = *map_;
  ToneSample out;
  for (std::uint32_t o : map.ground) ++out.ground[grey.samples[o]];
  out.right.reserve(map.sampled.size());
  out.left.reserve(4 * map.sampled.size());
  for (std::uint32_t i : map.sampled) {
    const WindowPair& p = map.pairs[i];
    const std::uint8_t* top = grey.samples.data() + p.left;
    out.right.push_back(grey.samples[p.right]);
    for (std::size_t o : {std::size_t(0), std::size_t(1), map.width, map.width + 1})
      out.left.push_back(top[o]);
    out.fx.push_back(p.fx);
    out.fy.push_back(p.fy);
  }
  return out;
}

const ToneSample* Measurer::referenceSample() const {
  return map_->referenceSample ? &*map_->referenceSample : nullptr;
}

Measurer::~Measurer() = default;

const WindowNotes& Measurer::notes() const {
  return map_->notes;
}

double Measurer::ground(const Raster& grey, double* spread) const {
  const double mean = groundLevel(grey, map_->light, map_->ground, map_->ghost);
  if (spread) {
    double square = 0;
    for (std::uint32_t o : map_->ground) square += std::pow(map_->light[grey.samples[o]] - mean, 2);
    *spread = map_->ground.empty() ? 0 : std::sqrt(square / map_->ground.size());
  }
  return mean;
}

std::vector<Balance> Measurer::measure(const Raster& grey) const {
  const WindowMap& map = *map_;
  const LightTable& light = map.light;
  const Ghost& ghost = map.ghost;
  const float ground = static_cast<float>(groundLevel(grey, light, map.ground, ghost));
  const std::size_t bins = map.zones * kSectors;
  std::vector<double> weight(bins, 0.0), sumLeft(bins, 0.0), sumRight(bins, 0.0);
  const std::uint8_t* px = grey.samples.data();
  const std::size_t stride = map.width;
  std::vector<std::uint8_t> clipped(map.zones, 0);
  for (const WindowPair& p : map.pairs) {
    const std::uint8_t* top = px + p.left;
    // A pixel at white: the window's light is not known there, its balance is no point of
    // the line. (Pairs are left out where the reference is white, not where a picture is:
    // a picture's white pixels are its brightest, and leaving them out would choose.)
    if (std::max({px[p.right], top[0], top[1], top[stride], top[stride + 1]}) >= kWhite) {
      clipped[p.bin / kSectors] = 1;
    }
    float ownRight = light[px[p.right]];
    const float upper = (1 - p.fx) * light[top[0]] + p.fx * light[top[1]];
    const float lower = (1 - p.fx) * light[top[stride]] + p.fx * light[top[stride + 1]];
    float ownLeft = (1 - p.fy) * upper + p.fy * lower;
    if (ghost.share > 0) {
      ownRight = static_cast<float>(withoutGhost(grey, light, ghost, ownRight,
                                                 p.right % stride + 0.5, p.right / stride + 0.5));
      ownLeft = static_cast<float>(withoutGhost(
          grey, light, ghost, ownLeft, p.left % stride + p.fx + 0.5, p.left / stride + p.fy + 0.5));
    }
    const float right = (ownRight - ground) * p.scaleRight;
    const float left = (ownLeft - ground) * p.scaleLeft;
    weight[p.bin] += p.weight;
    sumRight[p.bin] += p.weight * right;
    sumLeft[p.bin] += p.weight * left;
  }
  std::vector<Balance> out(map.zones);
  for (std::size_t z = 0; z < out.size(); ++z) {
    Balance& b = out[z];
    double totals[3] = {0, 0, 0};  // weight, left, right
    b.sectors.resize(kSectors);
    double mean = 0, square = 0, meanContrast = 0, squareContrast = 0;
    int used = 0;
    for (int k = 0; k < kSectors; ++k) {
      const std::size_t bin = z * kSectors + k;
      totals[0] += weight[bin], totals[1] += sumLeft[bin], totals[2] += sumRight[bin];
      const double both = sumLeft[bin] + sumRight[bin];
      if (weight[bin] <= 0 || both <= 0) {
        b.sectors[k] = std::nan("");
        continue;
      }
      const double difference = (sumRight[bin] - sumLeft[bin]) / weight[bin];
      b.sectors[k] = (sumRight[bin] - sumLeft[bin]) / both;
      mean += difference, square += difference * difference;
      meanContrast += b.sectors[k], squareContrast += b.sectors[k] * b.sectors[k];
      ++used;
    }
    b.left = totals[0] > 0 ? totals[1] / totals[0] : 0;
    b.right = totals[0] > 0 ? totals[2] / totals[0] : 0;
    b.contrast = b.left + b.right > 0 ? (b.right - b.left) / (b.right + b.left) : 0;
    // The scatter of the sectors' differences about their mean, over the square root of
    // their number: the noise of the pooled difference, whatever its source.
    if (used > 1) {
      const auto spread = [used](double sum, double squares) {
        const double m = sum / used;
        return std::sqrt(std::max(0.0, squares / used - m * m) * used / (used - 1) / used);
      };
      b.uncertainty = spread(mean, square);
      b.contrastUncertainty = spread(meanContrast, squareContrast);
    }
    const auto dark = [](double f) { return f < kSaturated; };
    const auto lit = [](double f) { return f > 1 - kSaturated; };
    b.counts = !((dark(b.left) && dark(b.right)) || (lit(b.left) && lit(b.right)));
    b.linear = !dark(b.left) && !dark(b.right) && !lit(b.left) && !lit(b.right) && !clipped[z];
  }
  return out;
}

namespace {

// A picture's point of a zone: its index and the balance it comes from.
struct Point {
  int picture;
  FitPoint fit;
  bool linear;
  const Balance* balance;
};

std::vector<FitPoint> fitPoints(const std::vector<Point>& points) {
  std::vector<FitPoint> out;
  for (const Point& p : points) out.push_back(p.fit);
  return out;
}

// The level with `rank` samples below it (from 0) in a histogram of the 256 grey levels.
int levelOf(const std::array<std::size_t, 256>& counts, std::size_t rank) {
  std::size_t below = 0;
  for (int v = 0; v < 256; ++v) {
    below += counts[v];
    if (below > rank) return v;
  }
  return 255;
}

// The straight line y = a + b x through the points by least squares.
bool lineThrough(const std::vector<FitPoint>& points, double& a, double& b) {
  const std::size_t n = points.size();
  if (n < 2) return false;
  double mx = 0, my = 0;
  for (const FitPoint& p : points) mx += p.position, my += p.difference;
  mx /= n, my /= n;
  double sxx = 0, sxy = 0;
  for (const FitPoint& p : points) {
    sxx += (p.position - mx) * (p.position - mx);
    sxy += (p.position - mx) * (p.difference - my);
  }
  if (sxx <= 0) return false;
  b = sxy / sxx;
  a = my - b * mx;
  return true;
}

// Where the parabola through the points by least squares crosses zero nearest `near`.
bool quadraticNull(const std::vector<FitPoint>& points, double near, double& crossing) {
  // In x - near, for the system's conditioning.
  std::vector<std::vector<double>> m(3, std::vector<double>(3, 0.0));
  std::vector<double> v(3, 0.0);
  for (const FitPoint& p : points) {
    const double x = p.position - near, row[3] = {1, x, x * x};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) m[i][j] += row[i] * row[j];
      v[i] += row[i] * p.difference;
    }
  }
  if (!solve(m, v)) return false;
  const double a = v[0], b = v[1], c = v[2];
  if (b == 0) return false;
  // The root nearer 0 of a + b x + c x^2, written to stay exact as c goes to 0.
  const double disc = b * b - 4 * a * c;
  if (disc < 0) return false;
  const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
  const double root = a / q;
  crossing = near + root;
  return std::isfinite(crossing);
}

}  // namespace

bool fitNull(const std::vector<FitPoint>& points, double& null, double& uncertainty) {
  const std::size_t n = points.size();
  if (n < 2) return false;
  double mx = 0, my = 0, noise = 0;
  for (const FitPoint& p : points) {
    mx += p.position, my += p.difference, noise += p.sigma * p.sigma;
  }
  mx /= n, my /= n, noise /= n;
  double sxx = 0, sxy = 0;
  for (const FitPoint& p : points) {
    sxx += (p.position - mx) * (p.position - mx);
    sxy += (p.position - mx) * (p.difference - my);
  }
  if (sxx <= 0 || sxy == 0) return false;
  const double b = sxy / sxx, a = my - b * mx;
  null = -a / b;
  double residual = 0;
  for (const FitPoint& p : points) residual += std::pow(p.difference - (a + b * p.position), 2);
  const double scatter = n > 2 ? residual / (n - 2) : 0;
  const double d = null - mx;
  uncertainty = std::sqrt(std::max(noise, scatter) * (1.0 / n + d * d / sxx)) / std::abs(b);
  return std::isfinite(null) && std::isfinite(uncertainty);
}

Disc discOf(const std::vector<const Raster*>& greyPictures, const Raster* referenceGrey,
            const std::optional<Disc>& given, const ToneCurve& tone) {
  if (given) return *given;
  if (referenceGrey) return findDisc(*referenceGrey, -1, tone);
  std::size_t best = 0;
  double bestSum = -1;
  for (std::size_t i = 0; i < greyPictures.size(); ++i) {
    const auto& samples = greyPictures[i]->samples;
    const double s = std::accumulate(samples.begin(), samples.end(), 0.0);
    if (s > bestSum) bestSum = s, best = i;
  }
  if (greyPictures.empty()) throw AnalysisError(AnalysisError::Kind::NoDisc, "no disc found", 0);
  return findDisc(*greyPictures[best], static_cast<int>(best), tone);
}

void FullLight::add(const Raster& grey) {
  const Disc& d = disc_;
  const double reach = 1.3 * d.radius;
  const double in2 = 0.95 * 0.95 * d.radius * d.radius;
  const double ring0 = 1.08 * 1.08 * d.radius * d.radius, ring1 = reach * reach;
  const int y0 = std::max(0, static_cast<int>(std::floor(d.y - reach)) & ~1);
  const int y1 = std::min(grey.height - 1, static_cast<int>(std::ceil(d.y + reach)));
  const int x0 = std::max(0, static_cast<int>(std::floor(d.x - reach)) & ~1);
  const int x1 = std::min(grey.width - 1, static_cast<int>(std::ceil(d.x + reach)));
  for (int y = y0; y <= y1; y += 2) {
    const double dy = y + 0.5 - d.y;
    const std::uint8_t* row = grey.row(y);
    for (int x = x0; x <= x1; x += 2) {
      double mx = 0, my = 0;
      d.toMirror(x + 0.5 - d.x, dy, mx, my);
      const double r2 = mx * mx + my * my;
      if (r2 < in2) ++inside_[row[x]];
      if (r2 > ring0 && r2 < ring1) ++outside_[row[x]];
    }
  }
}

double FullLight::level(const ToneCurve& tone) const {
  const std::size_t insideCount = std::accumulate(inside_.begin(), inside_.end(), std::size_t(0));
  const std::size_t outsideCount =
      std::accumulate(outside_.begin(), outside_.end(), std::size_t(0));
  if (insideCount == 0) throw AnalysisError(AnalysisError::Kind::NoDisc, "no disc found", 0);
  const LightTable table = lightTable(tone);
  const double ground = outsideCount > 0 ? table[levelOf(outside_, outsideCount / 2)] : 0;
  const double light = table[levelOf(inside_, static_cast<std::size_t>(insideCount * 0.99))];
  return std::max(8.0, light - ground);
}

double fullLightOf(const std::vector<const Raster*>& greyPictures, const Disc& d,
                   const ToneCurve& tone) {
  FullLight full(d);
  for (const Raster* picture : greyPictures) full.add(*picture);
  return full.level(tone);
}

ZoneReading nullOf(std::size_t z, const std::vector<std::vector<Balance>>& balances,
                   const std::vector<double>& positions) {
  using Kind = AnalysisError::Kind;
  const int zone = static_cast<int>(z + 1);
  std::vector<Point> points;
  for (std::size_t i = 0; i < balances.size(); ++i) {
    const Balance& b = balances[i][z];
    if (!b.counts) continue;
    points.push_back(
        {static_cast<int>(i), {positions[i], b.contrast, b.contrastUncertainty}, b.linear, &b});
  }
  std::sort(points.begin(), points.end(),
            [](const Point& a, const Point& b) { return a.fit.position < b.fit.position; });
  // The right window is the brighter before the null (the knife nearer the mirror than
  // the zone's rays cross), the darker past it.
  const auto before = [](const Point& p) { return p.fit.difference > 0; };
  std::size_t cross = 0;  // the first point past the null
  while (cross < points.size() && before(points[cross])) ++cross;
  if (points.empty() || cross == 0) {
    const double hi = points.empty() ? *std::min_element(positions.begin(), positions.end())
                                     : points.front().fit.position;
    throw AnalysisError(Kind::AllPast, "every picture is past the zone's null", -1, zone, hi, hi);
  }
  if (cross == points.size()) {
    const double lo = points.back().fit.position;
    throw AnalysisError(Kind::AllBefore, "every picture is before the zone's null", -1, zone, lo,
                        lo);
  }
  // The linear pictures nearest the null, the nearest on each side first, then one more
  // on each side in turn as long as it lies on the line through those taken: while no
  // point of the windows is all dark or all light the contrast is a straight line in the
  // knife's position, whatever each picture's gain, and it bends away once some clip.
  std::vector<Point> fitted;
  std::size_t next[2] = {cross, cross};  // side 0 walks down from cross - 1, side 1 up
  int count[2] = {0, 0};
  bool open[2] = {true, true};
  const auto nextLinear = [&](int side) -> const Point* {
    while (side == 0 ? next[0] > 0 : next[1] < points.size()) {
      const Point& p = side == 0 ? points[--next[0]] : points[next[1]++];
      if (p.linear) return &p;
    }
    return nullptr;
  };
  for (int side = 0; side < 2; ++side) {
    if (const Point* p = nextLinear(side)) {
      fitted.push_back(*p);
      ++count[side];
    }
  }
  while (count[0] > 0 && count[1] > 0 && (open[0] || open[1])) {
    for (int side = 0; side < 2; ++side) {
      if (!open[side] || count[side] >= kFittedPerSide) {
        open[side] = false;
        continue;
      }
      const Point* p = nextLinear(side);
      double a = 0, b = 0;
      if (!p || !lineThrough(fitPoints(fitted), a, b) ||
          std::abs(p->fit.difference - (a + b * p->fit.position)) >
              std::max(kBend, 4 * p->fit.sigma)) {
        open[side] = false;
        continue;
      }
      fitted.push_back(*p);
      ++count[side];
    }
  }
  const int beforeCount = count[0], taken = count[1];
  double null = 0, uncertainty = 0;
  if (beforeCount == 0 || taken == 0 || !fitNull(fitPoints(fitted), null, uncertainty)) {
    throw AnalysisError(Kind::TooFewUsable, "too few usable pictures about the zone's null", -1,
                        zone, points[cross - 1].fit.position, points[cross].fit.position);
  }
  // The same fit for each sector pair alone: the scatter of their nulls tells what the
  // noise of the pictures and of the reference, the picture's compression and the
  // remains of uneven lighting do to the reading.
  std::vector<double> nulls;
  for (int k = 0; k < kSectors; ++k) {
    std::vector<FitPoint> sector = fitPoints(fitted);
    bool complete = true;
    for (std::size_t i = 0; i < sector.size(); ++i) {
      sector[i].difference = fitted[i].balance->sectors[k];
      complete = complete && std::isfinite(sector[i].difference);
    }
    double n = 0, u = 0;
    if (complete && fitNull(sector, n, u)) nulls.push_back(n);
  }
  if (nulls.size() > 3) {
    // The standard deviation of their mean, widened by sqrt(v / (v - 2)) for the few
    // degrees of freedom v it is estimated from (Student's t has that variance).
    double mean = 0, square = 0;
    for (double n : nulls) mean += n;
    mean /= nulls.size();
    for (double n : nulls) square += (n - mean) * (n - mean);
    const double dof = nulls.size() - 1.0;
    const double spread = std::sqrt(square / dof / nulls.size()) * std::sqrt(dof / (dof - 2));
    uncertainty = std::max(uncertainty, spread);
  }
  // The line's own bend: where a parabola through the same points crosses zero, against
  // where the line does, a systematic term of the reading (the contrast is a straight line
  // only as long as nothing in the windows clips, blurs across the knife's edge or adds
  // light that does not follow it).
  double bent = 0;
  if (fitted.size() >= 4 && quadraticNull(fitPoints(fitted), null, bent)) {
    uncertainty = std::hypot(uncertainty, bent - null);
  }
  ZoneReading reading{zone, null, uncertainty, {}};
  for (const Point& p : fitted) reading.picturesUsed.push_back(p.picture);
  std::sort(reading.picturesUsed.begin(), reading.picturesUsed.end());
  return reading;
}

namespace {

// The knife position at which the rings' light balances on the target surface: where the
// sum of their weights times rho is zero, over every ring or over those seen. Seen in a
// picture blurred by a Gaussian of standard deviation sigma (the rings' units) and divided
// by its reference (as blurred), a point u inside the rim holds the mean of the light over
// the blur's kernel cut at the rim: along the radius, that kernel's mean lies
// sigma phi(t) / Phi(t) nearer the centre (t = u / sigma) and its variance is
// sigma^2 (1 - t phi/Phi - (phi/Phi)^2); across it, the variance is sigma^2. The light,
// which follows the ray's horizontal offset x rho(r) / r, gains half of each variance times
// that offset's second derivative in its direction (on the window's axis).
double ringReading(const Optics& target, const std::vector<RingWeight>& rings, bool seen,
                   double sigma = 0, double rim = 0) {
  const auto offset = [&](double x, double y, double position) {
    const double r = std::hypot(x, y);
    return r > 0 ? x / r * target.rho(r, position) : 0.0;
  };
  const auto blurred = [&](double r, double position) {
    if (!(sigma > 0) || r <= 0) return target.rho(r, position);
    const double t = std::max(0.0, rim - r) / sigma;
    double shift = 0, radial = 1;
    if (t < 8) {
      const double density = std::exp(-0.5 * t * t) / std::sqrt(2 * std::numbers::pi);
      const double lambda = density / (0.5 * std::erfc(-t / std::numbers::sqrt2));
      shift = sigma * lambda;
      radial = std::max(0.0, 1 - t * lambda - lambda * lambda);
    }
    const double at = r - shift;
    const double h = std::min(0.5 * at, 2 * sigma);
    const double centre = target.rho(at, position);
    const double alongRadius =
        (offset(at + h, 0, position) + offset(at - h, 0, position) - 2 * centre) / (h * h);
    const double across = 2 * (offset(at, h, position) - centre) / (h * h);
    return centre + 0.5 * sigma * sigma * (radial * alongRadius + across);
  };
  const auto balance = [&](double position) {
    double sum = 0;
    for (const RingWeight& r : rings) sum += (seen ? r.seen : r.full) * blurred(r.radius, position);
    return sum;
  };
  // The secant method from the zone's whole reading, rho being nearly linear in P.
  double a = target.reading(rings.front().radius, rings.back().radius), b = a + 1e-3;
  double fa = balance(a), fb = balance(b);
  for (int i = 0; i < 30 && fb != fa; ++i) {
    const double c = b - fb * (b - a) / (fb - fa);
    a = b, fa = fb;
    b = c, fb = balance(b);
    if (std::abs(b - a) < 1e-12) break;
  }
  return b;
}

}  // namespace

namespace {

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + values.size() / 2;
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// A picture's dark ground further than this from the others' (light, on the grey levels'
// scale) is not a picture of the disc.
constexpr double kGroundDeparture = 24;
// A picture's light reaching further than this past the pictures' disc (pixels, or that
// share of the radius): its disc moved or grown.
constexpr double kDiscMoved = 3, kDiscMovedShare = 0.05;
// The disc's light above its ground, in standard deviations of the series' dark ground, a
// picture needs for its rim to be measured.
constexpr double kRimContrast = 6;
// A picture whose light is under this share of the others' (or over its reciprocal).
constexpr double kExposureShare = 0.6;
// A dark ground scattering more than this many times the others' and this many grey levels
// of light more.
constexpr double kNoiseRatio = 3, kNoiseExcess = 4;
// A disc's edge wider than this many times the others' and this many pixels more.
constexpr double kBlurRatio = 2, kBlurExcess = 1;
// A contrast off the line through the other pictures by more than max(this, that many of
// its uncertainties).
constexpr double kOffLine = 0.01, kOffLineSigmas = 6;

// A picture's rim seen along rays across the series' disc: how far its light reaches past
// that disc's edge (a disc moved or grown reaches further; the knife's shadow only darkens
// the inside, so it never does), and how wide its edge is where the rim is fully and evenly
// lit up to the series' edge (where the knife's shadow shades the rim, the fall of light
// there is the shadow's, not the camera's sharpness). Each -1 where too few rays show it.
struct Rim {
  double reach = -1;  // pixels past the series' edge: the 95th percentile over the lit rays
  double edge = -1;   // pixels from 3/4 to 1/4 of the light: the median over the even rays
};

Rim rimOf(const Raster& grey, const LightTable& light, const Disc& disc, double ground,
          double fullLight) {
  constexpr int kRays = 360;
  // The rays' length either side of the edge; the window inside and outside the rim whose
  // light the edge falls between (pixels from the rim).
  const double reach = 0.3 * disc.radius;
  constexpr double kNear = 8, kFar = 16;
  // A ray's edge is the disc's only where its light falls this near the series' edge
  // (pixels): further in, it is a shadow's (a fast mirror's rim shaded by the knife).
  constexpr double kOnEdge = 1.5;
  // How unlike its two halves a fall may be (a share of its width, and a quarter pixel).
  constexpr double kAsymmetry = 0.25;
  const double half = ground + 0.5 * fullLight;
  const double step = std::max(0.25, 2 * reach / 256);
  const int n = static_cast<int>(2 * reach / step) + 1;
  std::vector<double> reaches, edges, profile(n);
  for (int k = 0; k < kRays; ++k) {
    const double angle = 2 * std::numbers::pi * k / kRays;
    const double cx = std::cos(angle), cy = std::sin(angle);
    const double edgeAt = disc.edgeAlong(angle), from = std::max(0.0, edgeAt - reach);
    // A ray the frame cuts tells nothing: the picture's border would be taken for light.
    const double endX = disc.x + (from + (n - 1) * step) * cx;
    const double endY = disc.y + (from + (n - 1) * step) * cy;
    if (endX < 0 || endX > grey.width || endY < 0 || endY > grey.height) continue;
    for (int i = 0; i < n; ++i) {
      const double d = from + i * step;
      profile[i] = sampleAt(grey, light, disc.x + d * cx, disc.y + d * cy);
    }
    // The outermost light above half the disc's, walking in from outside.
    int lit = n - 1;
    while (lit >= 0 && profile[lit] < half) --lit;
    if (lit < 0) continue;  // a ray in the knife's shadow
    double rim = from + (n - 1) * step;
    if (lit < n - 1) {
      rim = from + (lit + (profile[lit] - half) / (profile[lit] - profile[lit + 1])) * step;
    }
    reaches.push_back(rim - edgeAt);
    // The edge's width where the light inside the rim is the disc's full light, flat.
    const auto mean = [&](double a, double b) {
      const int i0 = static_cast<int>(std::ceil((a - from) / step));
      const int i1 = static_cast<int>(std::floor((b - from) / step));
      if (i0 < 0 || i1 >= n || i1 < i0) return std::nan("");
      return std::accumulate(profile.begin() + i0, profile.begin() + i1 + 1, 0.0) / (i1 - i0 + 1);
    };
    const double inner = mean(rim - kFar, rim - kNear), outer = mean(rim + kNear, rim + kFar);
    const double deep = mean(rim - kFar, rim - (kFar + kNear) / 2);
    const double shallow = mean(rim - (kFar + kNear) / 2, rim - kNear);
    if (std::abs(rim - edgeAt) > kOnEdge || !(inner - ground > 0.75 * fullLight) ||
        !(std::abs(deep - shallow) < 0.1 * fullLight) || !std::isfinite(outer)) {
      continue;
    }
    const auto lastFall = [&](double level) {
      double at = -1;
      const int i0 = std::max(1, static_cast<int>((rim - kFar - from) / step));
      const int i1 = std::min(n - 1, static_cast<int>((rim + kFar - from) / step));
      for (int i = i0; i <= i1; ++i) {
        if (profile[i - 1] >= level && profile[i] < level) {
          at = i - 1 + (profile[i - 1] - level) / (profile[i - 1] - profile[i]);
        }
      }
      return at;
    };
    const double high = lastFall(outer + 0.75 * (inner - outer));
    const double mid = lastFall(outer + 0.5 * (inner - outer));
    const double low = lastFall(outer + 0.25 * (inner - outer));
    // A blurred step falls alike either side of its middle; a shade that dims the light
    // before the edge falls slowly above it and fast below.
    if (high >= 0 && mid >= high && low >= mid &&
        std::abs((mid - high) - (low - mid)) * step <= kAsymmetry * (low - high) * step + 0.25) {
      edges.push_back((low - high) * step);
    }
  }
  Rim out;
  if (reaches.size() >= kRays / 8) {
    const auto at = reaches.begin() + static_cast<std::ptrdiff_t>(0.95 * (reaches.size() - 1));
    std::nth_element(reaches.begin(), at, reaches.end());
    out.reach = *at;
  }
  if (edges.size() >= kRays / 8) out.edge = median(edges);
  return out;
}

// A picture's exposure against the others': the median over the zones of its windows'
// summed fractions where neither is all dark or all light (which the knife's position
// leaves); a picture with no such zone by its disc's brightest light.
struct Exposure {
  double sum = -1;   // the summed fractions, -1 without a linear zone
  double light = 0;  // the disc's brightest light above its ground
};

}  // namespace

Analysis analyse(const AnalysisRequest& request) {
  using Kind = AnalysisError::Kind;
  using Flag = PictureCheck::Flag;
  if (request.pictures.size() < 2) {
    throw AnalysisError(Kind::NoPictures, "fewer than two pictures");
  }
  Analysis result;
  result.pictures.assign(request.pictures.size(), PictureCheck{});
  const auto flag = [&](std::size_t i, Flag f, double value, double typical, int zone = 0) {
    PictureCheck& c = result.pictures[i];
    if (c.flag != Flag::None) return;
    c.flag = f, c.value = value, c.typical = typical, c.zone = zone;
    const bool kept = f != Flag::OtherSize &&
                      (request.keepAll || std::find(request.kept.begin(), request.kept.end(),
                                                    static_cast<int>(i)) != request.kept.end());
    c.used = kept;
  };
  // Every picture the size of the first (of the reference's): one of another size is
  // named and left out.
  int width = -1, height = -1;
  const auto sizeFits = [&](const Raster& r, int index) {
    if (width < 0) {
      width = r.width, height = r.height;
    } else if (r.width != width || r.height != height) {
      if (index < 0) throw AnalysisError(Kind::SizesDiffer, "pictures of different sizes", index);
      flag(static_cast<std::size_t>(index), Flag::OtherSize, r.width, r.height);
      return false;
    }
    return true;
  };
  if (request.reference) sizeFits(*request.reference, -1);
  for (std::size_t i = 0; i < request.pictures.size(); ++i) {
    if (request.pictures[i].raster) sizeFits(*request.pictures[i].raster, static_cast<int>(i));
  }

  // Picture i as a grey picture: as it is, converted, or read (into `holder`); null when
  // it is of another size.
  const auto greyAt = [&](std::size_t i, Raster& holder) -> const Raster* {
    if (result.pictures[i].flag == Flag::OtherSize) return nullptr;
    const PictureInput& p = request.pictures[i];
    const Raster* r = p.raster;
    if (!r) {
      holder = p.load();
      r = &holder;
    }
    if (r->channels != 1) holder = toGrey(*r), r = &holder;
    return sizeFits(*r, static_cast<int>(i)) ? r : nullptr;
  };
  Raster referenceHolder;
  const Raster* referenceGrey = request.reference;
  if (referenceGrey && referenceGrey->channels != 1) {
    referenceHolder = toGrey(*referenceGrey);
    referenceGrey = &referenceHolder;
  }

  if (request.disc || referenceGrey) {
    result.disc = discOf({}, referenceGrey, request.disc, request.tone);
  } else {
    // The brightest picture shows the most of the disc's edge.
    Raster brightest, holder;
    int best = -1;
    double bestSum = -1;
    for (std::size_t i = 0; i < request.pictures.size(); ++i) {
      const Raster* g = greyAt(i, holder);
      if (!g) continue;
      const double sum = std::accumulate(g->samples.begin(), g->samples.end(), 0.0);
      if (sum > bestSum) bestSum = sum, best = static_cast<int>(i), brightest = *g;
    }
    if (best < 0) throw AnalysisError(Kind::NoDisc, "no disc found", 0);
    result.disc = findDisc(brightest, best, request.tone);
  }
  if (width < 0) {
    Raster holder;
    greyAt(0, holder);
  }
  checkDisc(result.disc, width, height, request.zones, request.mirrorRadius);
  std::optional<FullLight> full;
  if (!referenceGrey) {
    full.emplace(result.disc);
    Raster holder;
    for (std::size_t i = 0; i < request.pictures.size(); ++i) {
      if (const Raster* g = greyAt(i, holder)) full->add(*g);
    }
  }
  result.tone = request.tone;
  if (request.findTone) {
    // The curve found from a sample of every picture's window pairs, laid out by the first
    // guess; then the disc and the windows laid out again in the light it gives.
    const Measurer first(request.zones, request.mirrorRadius, result.disc, width, height,
                         referenceGrey, request.windowHalfAngle,
                         full ? full->level(request.tone) : 1, request.tone);
    std::vector<ToneSample> samples;
    Raster holder;
    for (std::size_t i = 0; i < request.pictures.size(); ++i) {
      if (const Raster* g = greyAt(i, holder)) samples.push_back(first.sample(*g));
    }
    ToneCurve found;
    double misfit = 0;
    if (request.findTone(samples, first.referenceSample(), found, misfit)) {
      result.tone = found;
      result.toneEstimated = true;
      result.toneMisfit = misfit;
      if (!request.disc && referenceGrey) {
        result.disc = findDisc(*referenceGrey, -1, found);
        checkDisc(result.disc, width, height, request.zones, request.mirrorRadius);
      }
    }
  }
  const double fullLight = full ? full->level(result.tone) : 1;
  // A ghost reflection, found beside the disc in the reference, taken out of every picture.
  if (referenceGrey) result.ghost = findGhost(*referenceGrey, lightTable(result.tone), result.disc);
  const Measurer measurer(request.zones, request.mirrorRadius, result.disc, width, height,
                          referenceGrey, request.windowHalfAngle, fullLight, result.tone,
                          result.ghost);
  result.notes = measurer.notes();
  // Each picture reduced to its windows' sums as it is read, and what its checks need:
  // its dark ground, its exposure, its disc's edge.
  const std::size_t n = request.pictures.size();
  std::vector<double> grounds(n, 0), spreads(n, 0), edges(n, -1), moved(n, 0);
  std::vector<Exposure> exposures(n);
  {
    const LightTable table = lightTable(result.tone);
    Raster holder;
    for (std::size_t i = 0; i < n; ++i) {
      const Raster* g = greyAt(i, holder);
      if (!g) {
        result.balances.emplace_back(request.zones.count());
        continue;
      }
      result.balances.push_back(measurer.measure(*g));
      grounds[i] = measurer.ground(*g, &spreads[i]);
      std::vector<double> sums;
      for (const Balance& b : result.balances.back()) {
        if (b.linear) sums.push_back(b.left + b.right);
      }
      if (!sums.empty()) exposures[i].sum = median(sums);
      FullLight own(result.disc);
      own.add(*g);
      exposures[i].light = own.level(result.tone);
      const Rim rim = rimOf(*g, table, result.disc, grounds[i], exposures[i].light);
      edges[i] = rim.edge;
      moved[i] = std::max(0.0, rim.reach);
    }
  }
  // Fewer than two pictures of the size the first (or the reference) sets: the sizes, not
  // the pictures, are at fault.
  if (std::count_if(result.pictures.begin(), result.pictures.end(),
                    [](const PictureCheck& c) { return c.flag != Flag::OtherSize; }) < 2) {
    throw AnalysisError(Kind::SizesDiffer, "pictures of different sizes",
                        request.reference ? -1 : 0);
  }
  // Each check against the median of the pictures not yet flagged.
  const auto others = [&](auto figure) {
    std::vector<double> values;
    for (std::size_t i = 0; i < n; ++i) {
      const double v = figure(i);
      if (result.pictures[i].flag == Flag::None && v >= 0) values.push_back(v);
    }
    return median(values);
  };
  {
    const double ground = others([&](std::size_t i) { return grounds[i]; });
    for (std::size_t i = 0; i < n; ++i) {
      if (result.pictures[i].flag == Flag::None &&
          std::abs(grounds[i] - ground) > kGroundDeparture) {
        flag(i, Flag::NoDisc, grounds[i], ground);
      }
    }
  }
  {
    // A picture mostly in the knife's shadow, its light within a few times the series'
    // noise, tells nothing of its disc's place or sharpness.
    const double noise = std::max(1.0, others([&](std::size_t i) { return spreads[i]; }));
    for (std::size_t i = 0; i < n; ++i) {
      if (exposures[i].light < kRimContrast * noise) edges[i] = -1, moved[i] = 0;
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (result.pictures[i].flag == Flag::None &&
        moved[i] > std::max(kDiscMoved, kDiscMovedShare * result.disc.radius)) {
      flag(i, Flag::DiscMoved, moved[i], result.disc.radius);
    }
  }
  {
    const double sum = others([&](std::size_t i) { return exposures[i].sum; });
    const double light = others([&](std::size_t i) { return exposures[i].light; });
    for (std::size_t i = 0; i < n; ++i) {
      if (result.pictures[i].flag != Flag::None) continue;
      const double share =
          exposures[i].sum >= 0 && sum > 0 ? exposures[i].sum / sum : exposures[i].light / light;
      if (share < kExposureShare) flag(i, Flag::UnderExposed, share, 1);
      if (share > 1 / kExposureShare) flag(i, Flag::OverExposed, share, 1);
    }
  }
  {
    const double spread = others([&](std::size_t i) { return spreads[i]; });
    for (std::size_t i = 0; i < n; ++i) {
      if (result.pictures[i].flag == Flag::None && spreads[i] > kNoiseRatio * spread &&
          spreads[i] > spread + kNoiseExcess) {
        flag(i, Flag::Noisy, spreads[i], spread);
      }
    }
  }
  {
    const double edge = others([&](std::size_t i) { return edges[i]; });
    for (std::size_t i = 0; i < n; ++i) {
      if (result.pictures[i].flag == Flag::None && edges[i] > kBlurRatio * edge &&
          edges[i] > edge + kBlurExcess) {
        flag(i, Flag::Blurred, edges[i], edge);
      }
    }
  }

  std::vector<double> positions;
  for (const PictureInput& p : request.pictures) positions.push_back(p.position);
  // The balances the fits see: a picture left out counts for nothing, and one left out of a
  // zone nothing in that zone.
  const std::size_t zoneCount = request.zones.count();
  std::vector<std::vector<char>> leftOut(n, std::vector<char>(zoneCount, 0));
  const auto isKept = [&](std::size_t i) {
    return request.keepAll || std::find(request.kept.begin(), request.kept.end(),
                                        static_cast<int>(i)) != request.kept.end();
  };
  const auto usable = [&] {
    std::vector<std::vector<Balance>> out = result.balances;
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t z = 0; z < zoneCount; ++z) {
        if (!result.pictures[i].used || (leftOut[i][z] && !isKept(i))) {
          out[i][z].counts = out[i][z].linear = false;
        }
      }
    }
    return out;
  };
  // Each picture of a zone's fit against the line through the others, the one furthest off
  // first, until every picture lies on the lines. One among the pictures the zone's reading
  // was fitted on, off the line they make, is a bad picture: flagged, it leaves every
  // zone. One beyond them is where the zone's contrast bends away from a straight line (as
  // it does soon on a fast mirror, or with a wide source): it leaves that zone alone.
  std::size_t flagged = 0, zonesLeft = 0;
  while (flagged < n / 3 && zonesLeft < n * zoneCount / 3) {
    const auto balances = usable();
    double worst = 1;
    int worstPicture = -1, worstZone = 0;
    bool worstFitted = false;
    for (std::size_t z = 0; z < zoneCount; ++z) {
      ZoneReading reading;
      try {
        reading = nullOf(z, balances, positions);
      } catch (const AnalysisError&) {
        continue;
      }
      // The pictures nearest the null by their positions (whatever their contrasts say),
      // up to kFittedPerSide a side: a picture whose position was misread is among them.
      std::vector<int> near[2];
      for (std::size_t i = 0; i < n; ++i) {
        if (balances[i][z].linear && !leftOut[i][z]) {
          near[positions[i] > reading.reading].push_back(int(i));
        }
      }
      const auto distance = [&](int a, int b) {
        return std::abs(positions[a] - reading.reading) < std::abs(positions[b] - reading.reading);
      };
      std::vector<int> checked;
      for (auto& side : near) {
        std::sort(side.begin(), side.end(), distance);
        if (side.size() > kFittedPerSide) side.resize(kFittedPerSide);
        checked.insert(checked.end(), side.begin(), side.end());
      }
      if (checked.size() < 4) continue;
      const std::vector<int>& fitted = reading.picturesUsed;
      // Picture p against the line through at least `least` others of `among`, in its
      // allowances (-1: too few others).
      const auto offLine = [&](int p, const std::vector<int>& among, std::size_t least) {
        std::vector<FitPoint> rest;
        for (int q : among) {
          if (q != p) {
            rest.push_back(
                {positions[q], balances[q][z].contrast, balances[q][z].contrastUncertainty});
          }
        }
        double a = 0, b = 0;
        if (rest.size() < least || !lineThrough(rest, a, b)) return -1.0;
        const Balance& own = balances[p][z];
        return std::abs(own.contrast - (a + b * positions[p])) /
               std::max(kOffLine, kOffLineSigmas * own.contrastUncertainty);
      };
      for (int p : checked) {
        if (result.pictures[p].flag != Flag::None) continue;
        double off = offLine(p, checked, 3);
        const bool inFit = std::binary_search(fitted.begin(), fitted.end(), p);
        // A picture of the fit on the line through the fit's others is not to blame for
        // the bend of those beyond it.
        if (inFit) {
          const double againstFit = offLine(p, fitted, 2);
          if (againstFit >= 0) off = std::min(off, againstFit);
        }
        if (off > worst) {
          worst = off, worstPicture = p, worstZone = static_cast<int>(z + 1);
          worstFitted = inFit;
        }
      }
    }
    if (worstPicture < 0) break;
    if (worstFitted) {
      flag(static_cast<std::size_t>(worstPicture), Flag::OffLine, worst, 1, worstZone);
      ++flagged;
    } else {
      leftOut[static_cast<std::size_t>(worstPicture)][static_cast<std::size_t>(worstZone - 1)] = 1;
      ++zonesLeft;
    }
  }
  const auto fitBalances = usable();
  // The rim's blur in the mirror's units: a Gaussian's edge is 1.349 sigma wide from 3/4 to
  // 1/4 of its light, and the pixels' own width adds to it in quadrature.
  std::vector<double> seriesEdges;
  for (std::size_t i = 0; i < n; ++i) {
    if (edges[i] >= 0 && result.pictures[i].used) seriesEdges.push_back(edges[i]);
  }
  const double edge = seriesEdges.empty() ? result.disc.edge : median(seriesEdges);
  const double blurSigma = std::sqrt(std::max(0.0, edge * edge - kSharpEdge * kSharpEdge)) / 1.349 *
                           request.mirrorRadius / result.disc.radius;
  for (std::size_t z = 0; z < request.zones.count(); ++z) {
    const int zone = static_cast<int>(z + 1);
    const double lost = result.notes.lost[z];
    // With the target known, the radii not seen are made up for by the target's reading
    // over them, up to a share of the zone.
    if (lost > (request.target ? kCorrectedShare : kLostShare)) {
      // Radii of the zone with no pair left: cut by the frame, or white in the reference.
      if (result.notes.outside[z] > 0) {
        result.refused.emplace_back(Kind::CutByFrame, "the zone's windows leave the picture", -1,
                                    zone, 0, 0, result.notes.outside[z]);
      } else {
        result.refused.emplace_back(Kind::OverExposed, "the reference is white on the zone", -1,
                                    zone, 0, 0, lost);
      }
      continue;
    }
    try {
      ZoneReading reading = nullOf(z, fitBalances, positions);
      // The typed positions' errors: independent, they move the crossing by sigma
      // sqrt(1/n + d^2 / Sxx), less than sigma; shared (a dial read at steps of its
      // graduation rounds every position alike), by sigma itself: the larger is taken.
      reading.uncertainty = std::hypot(reading.uncertainty, request.positionUncertainty);
      if (request.target) {
        // The disc's radius, uncertain by a share of its edge's width (blur, the rim's
        // fringes and glow move the edge) and by how far the edge's shape sets its step of
        // equal light from its half-light crossing (fringes and glow are not even either
        // side): the windows' radii scale with it, and a zone's reading from the paraxial
        // centre of curvature with their square.
        const double scale =
            std::hypot(kRadiusUncertainty * result.disc.edge, result.disc.shape / std::sqrt(3.0)) /
            result.disc.radius;
        const double t = request.target->reading(request.zones.inner(z), request.zones.outer(z));
        reading.uncertainty = std::hypot(reading.uncertainty, 2 * scale * t);
      }
      if (request.target && (lost > 0 || blurSigma > 0)) {
        // The target's reading over the whole zone less its reading over the radii seen,
        // where the rim's blur shows them; 3 % of it added to the uncertainty for the
        // surface's own departure there, and a share of the blur's part for the edge's
        // shape, which is not quite the Gaussian's.
        const auto& rings = result.notes.rings[z];
        const double whole = ringReading(*request.target, rings, false);
        const double seen = ringReading(*request.target, rings, true);
        const double blurred =
            ringReading(*request.target, rings, true, blurSigma, request.mirrorRadius);
        const double correction = whole - blurred;
        reading.blurCorrection = seen - blurred;
        reading.reading += correction;
        reading.uncertainty =
            std::hypot(reading.uncertainty, 0.03 * correction, kBlurModel * reading.blurCorrection);
      }
      result.zones.push_back(std::move(reading));
    } catch (const AnalysisError& e) {
      result.refused.push_back(e);
    }
  }
  return result;
}

}  // namespace cuchilla::analysis

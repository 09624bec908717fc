// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/Analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <numeric>

namespace cuchilla::analysis {

AnalysisError::AnalysisError(Kind kind, std::string what, int picture, int zone, double from,
                             double to)
    : std::runtime_error(std::move(what)),
      kind_(kind),
      picture_(picture),
      zone_(zone),
      from_(from),
      to_(to) {}

namespace {

// A window whose mean fraction is below this, or above 1 minus it, is all dark or all light.
constexpr double kSaturated = 0.03;
// Each window is cut into this many sectors by angle, each paired with its mirror image.
constexpr int kSectors = 16;
// The side of the subsets' cells, pixels: the size of a JPEG block, whose errors are shared
// within it.
constexpr double kCell = 8;
// How far the windows' sum may drift from its value at the null in a fitted picture.
constexpr double kSumDrift = 0.005;
// Pictures fitted on each side of a zone's null, at most.
constexpr int kFittedPerSide = 3;

double sampleAt(const Raster& grey, double x, double y) {
  // Bilinear, about the pixels' centres; the picture's border repeated.
  const double fx = std::clamp(x - 0.5, 0.0, grey.width - 1.0);
  const double fy = std::clamp(y - 0.5, 0.0, grey.height - 1.0);
  const int x0 = std::min(static_cast<int>(fx), grey.width - 2 < 0 ? 0 : grey.width - 2);
  const int y0 = std::min(static_cast<int>(fy), grey.height - 2 < 0 ? 0 : grey.height - 2);
  const int x1 = std::min(x0 + 1, grey.width - 1), y1 = std::min(y0 + 1, grey.height - 1);
  const double tx = fx - x0, ty = fy - y0;
  const auto at = [&](int xx, int yy) { return double(grey.row(yy)[xx]); };
  return (1 - ty) * ((1 - tx) * at(x0, y0) + tx * at(x1, y0)) +
         ty * ((1 - tx) * at(x0, y1) + tx * at(x1, y1));
}

// The circle through points by least squares (Kasa's algebraic fit).
bool fitCircle(const std::vector<double>& xs, const std::vector<double>& ys, Disc& disc) {
  const std::size_t n = xs.size();
  if (n < 8) return false;
  double mx = 0, my = 0;
  for (std::size_t i = 0; i < n; ++i) mx += xs[i], my += ys[i];
  mx /= n;
  my /= n;
  double suu = 0, svv = 0, suv = 0, suuu = 0, svvv = 0, suvv = 0, svuu = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double u = xs[i] - mx, v = ys[i] - my;
    suu += u * u, svv += v * v, suv += u * v;
    suuu += u * u * u, svvv += v * v * v, suvv += u * v * v, svuu += v * u * u;
  }
  const double det = suu * svv - suv * suv;
  if (std::abs(det) < 1e-12) return false;
  const double bu = 0.5 * (suuu + suvv), bv = 0.5 * (svvv + svuu);
  const double uc = (bu * svv - bv * suv) / det, vc = (bv * suu - bu * suv) / det;
  disc.x = mx + uc;
  disc.y = my + vc;
  disc.radius = std::sqrt(uc * uc + vc * vc + (suu + svv) / n);
  return std::isfinite(disc.radius) && disc.radius > 0;
}

}  // namespace

Disc findDisc(const Raster& grey, int pictureIndex) {
  const auto fail = [&] {
    return AnalysisError(AnalysisError::Kind::NoDisc, "no disc found", pictureIndex);
  };
  if (grey.width < 8 || grey.height < 8) throw fail();
  // A first estimate: the pixels above the level halfway between the dark ground and the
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
  const int dark = quantile(0.02), bright = quantile(0.995);
  if (bright - dark < 24) throw fail();
  const int level = (dark + bright) / 2;
  double sx = 0, sy = 0, area = 0;
  for (int y = 0; y < grey.height; ++y) {
    const std::uint8_t* row = grey.row(y);
    for (int x = 0; x < grey.width; ++x) {
      if (row[x] > level) sx += x + 0.5, sy += y + 0.5, area += 1;
    }
  }
  if (area < 50) throw fail();
  Disc disc{sx / area, sy / area, std::sqrt(area / std::numbers::pi)};
  // The edge along rays: where the profile crosses halfway between the levels just inside
  // and just outside; rays without that contrast (a shadow at the edge) are left out.
  for (int pass = 0; pass < 3; ++pass) {
    std::vector<double> xs, ys;
    const int rays = 720;
    // The first pass searches 30 % of the radius either side, the others 8 pixels.
    const double reach = pass == 0 ? 0.3 * disc.radius : 8;
    for (int k = 0; k < rays; ++k) {
      const double angle = 2 * std::numbers::pi * k / rays;
      const double cx = std::cos(angle), cy = std::sin(angle);
      const double from = std::max(0.0, disc.radius - reach), to = disc.radius + reach;
      const double step = std::max(0.25, (to - from) / 256);
      const int n = static_cast<int>((to - from) / step) + 1;
      std::vector<double> profile(n);
      for (int i = 0; i < n; ++i) {
        const double d = from + i * step;
        profile[i] = sampleAt(grey, disc.x + d * cx, disc.y + d * cy);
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
    }
    Disc fitted;
    if (xs.size() < rays / 8 || !fitCircle(xs, ys, fitted)) throw fail();
    disc = fitted;
  }
  return disc;
}

// Every pixel the windows weigh: its offset in the picture, the bin ((zone x 2 + side) x
// sectors + sector; side 0 the left window, 1 the right), its weight (the share of the pixel's
// radial extent inside the zone) and the reciprocal of the reference's light there.
struct WindowEntry {
  std::uint32_t offset;
  std::uint32_t bin;
  float weight;
  float scale;
};

class WindowMap {
 public:
  std::vector<WindowEntry> entries;
  std::vector<std::uint32_t> ground;  // offsets of the dark ground's samples
  std::size_t bins = 0;
};

namespace {

double groundLevel(const Raster& grey, const std::vector<std::uint32_t>& ground) {
  if (ground.empty()) return 0;
  double sum = 0;
  for (std::uint32_t o : ground) sum += grey.samples[o];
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
                   const Raster* reference, double halfAngle, double fullLight)
    : map_(std::make_unique<WindowMap>()) {
  WindowMap& map = *map_;
  checkDisc(disc, width, height, zones, mirrorRadius);
  // The zones' edges in pixels, each as its share of the mirror's radius (a ratio, which a
  // mirror however small cannot overflow).
  std::vector<double> radii{disc.radius * (zones.innerEdge / mirrorRadius)};
  for (double e : zones.edges) radii.push_back(disc.radius * (e / mirrorRadius));
  map.bins = 2 * zones.count() * kSectors;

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
  const double referenceGround = reference ? groundLevel(*reference, map.ground) : 0;

  const double slope = std::tan(halfAngle);
  const double inner = std::max(0.0, radii.front() - 0.5), outer = radii.back() + 0.5;
  // About the windows' area, and a pixel in two zones on each zone's edges; never more
  // than the picture holds, whatever the disc.
  const double windowsArea =
      2 * halfAngle * (outer * outer - inner * inner) + 4 * halfAngle * outer * (zones.count() + 1);
  const double picture = 2.0 * static_cast<double>(width) * static_cast<double>(height);
  map.entries.reserve(static_cast<std::size_t>(windowsArea < picture ? windowsArea : picture));
  const int y0 = std::max(0, static_cast<int>(std::floor(disc.y - outer * std::sin(halfAngle))));
  const int y1 =
      std::min(height - 1, static_cast<int>(std::ceil(disc.y + outer * std::sin(halfAngle))));
  for (int y = y0; y <= y1; ++y) {
    const double dy = y + 0.5 - disc.y;
    // The row's stretch of each window: inside the angle and between the radii.
    const double near =
        std::max(std::abs(dy) / slope, std::sqrt(std::max(0.0, inner * inner - dy * dy)));
    const double far = std::sqrt(std::max(0.0, outer * outer - dy * dy));
    if (far <= near) continue;
    for (const double sign : {-1.0, 1.0}) {
      const double a = disc.x + sign * near, b = disc.x + sign * far;
      const int x0 = std::max(0, static_cast<int>(std::floor(std::min(a, b))));
      const int x1 = std::min(width - 1, static_cast<int>(std::ceil(std::max(a, b))));
      for (int x = x0; x <= x1; ++x) {
        const double dx = x + 0.5 - disc.x;
        if (dx * sign <= 0 || std::abs(dy) > slope * std::abs(dx)) continue;
        const double d = std::hypot(dx, dy);
        if (d - 0.5 >= radii.back() || d + 0.5 <= radii.front()) continue;
        const std::uint32_t side = dx > 0 ? 1 : 0;
        // The subset: cells about 8 pixels on a side in rings 8 pixels wide about the disc's
        // centre, a multiple of the subsets' number in each ring, dealt out in turn along it
        // (so that every subset has the same share of every radius), the left window's cells
        // the mirror images of the right's.
        const int ring = static_cast<int>(d / kCell);
        const int cells =
            kSectors *
            std::max(1, static_cast<int>(std::lround(d * 2 * halfAngle / kCell / kSectors)));
        const double t = std::clamp((-dy / std::abs(dx) + slope) / (2 * slope), 0.0, 0.999999);
        const int sector = (static_cast<int>(t * cells) + 5 * ring) % kSectors;
        const auto offset = static_cast<std::uint32_t>(std::size_t(y) * width + x);
        float scale = 1;
        if (reference) {
          const double light = reference->samples[offset] - referenceGround;
          if (light < 8) continue;
          scale = static_cast<float>(1 / light);
        }
        std::size_t z = std::upper_bound(radii.begin(), radii.end(), d - 0.5) - radii.begin();
        z = z == 0 ? 0 : z - 1;
        for (; z < zones.count() && radii[z] < d + 0.5; ++z) {
          const double overlap = std::min(d + 0.5, radii[z + 1]) - std::max(d - 0.5, radii[z]);
          if (overlap <= 0) continue;
          map.entries.push_back({offset,
                                 static_cast<std::uint32_t>((2 * z + side) * kSectors + sector),
                                 static_cast<float>(overlap), scale});
        }
      }
    }
  }
  if (!reference) {
    for (WindowEntry& e : map.entries) e.scale = static_cast<float>(1 / fullLight);
  }
}

Measurer::~Measurer() = default;

std::vector<Balance> Measurer::measure(const Raster& grey) const {
  const WindowMap& map = *map_;
  const float ground = static_cast<float>(groundLevel(grey, map.ground));
  std::vector<double> weight(map.bins, 0.0), sum(map.bins, 0.0);
  const std::uint8_t* px = grey.samples.data();
  for (const WindowEntry& e : map.entries) {
    const float f = (px[e.offset] - ground) * e.scale;
    weight[e.bin] += e.weight;
    sum[e.bin] += e.weight * f;
  }
  std::vector<Balance> out(map.bins / (2 * kSectors));
  for (std::size_t z = 0; z < out.size(); ++z) {
    Balance& b = out[z];
    double totals[2][2] = {{0, 0}, {0, 0}};  // [side][weight, sum]
    b.sectors.resize(kSectors);
    double mean = 0, square = 0;
    int used = 0;
    for (int k = 0; k < kSectors; ++k) {
      const std::size_t left = (2 * z) * kSectors + k, right = (2 * z + 1) * kSectors + k;
      totals[0][0] += weight[left], totals[0][1] += sum[left];
      totals[1][0] += weight[right], totals[1][1] += sum[right];
      if (weight[left] <= 0 || weight[right] <= 0) {
        b.sectors[k] = std::nan("");
        continue;
      }
      b.sectors[k] = sum[right] / weight[right] - sum[left] / weight[left];
      mean += b.sectors[k], square += b.sectors[k] * b.sectors[k], ++used;
    }
    b.left = totals[0][0] > 0 ? totals[0][1] / totals[0][0] : 0;
    b.right = totals[1][0] > 0 ? totals[1][1] / totals[1][0] : 0;
    // The scatter of the sectors' differences about their mean, over the square root of
    // their number: the noise of the pooled difference, whatever its source.
    if (used > 1) {
      mean /= used;
      b.uncertainty =
          std::sqrt(std::max(0.0, square / used - mean * mean) * used / (used - 1) / used);
    }
    const auto dark = [](double f) { return f < kSaturated; };
    const auto light = [](double f) { return f > 1 - kSaturated; };
    b.counts = !((dark(b.left) && dark(b.right)) || (light(b.left) && light(b.right)));
    b.linear = !dark(b.left) && !dark(b.right) && !light(b.left) && !light(b.right);
  }
  return out;
}

namespace {

struct Point {
  int picture;
  double position, difference, sigma;
  bool linear;
  const Balance* balance;
};

// The straight line through the points by least squares, and where it crosses zero with its
// standard uncertainty: from the points' own noise or their scatter about the line,
// whichever is the larger.
bool fitNull(const std::vector<Point>& points, double& null, double& uncertainty) {
  const std::size_t n = points.size();
  if (n < 2) return false;
  double mx = 0, my = 0, noise = 0;
  for (const Point& p : points) mx += p.position, my += p.difference, noise += p.sigma * p.sigma;
  mx /= n, my /= n, noise /= n;
  double sxx = 0, sxy = 0;
  for (const Point& p : points) {
    sxx += (p.position - mx) * (p.position - mx);
    sxy += (p.position - mx) * (p.difference - my);
  }
  if (sxx <= 0 || sxy == 0) return false;
  const double b = sxy / sxx, a = my - b * mx;
  null = -a / b;
  double residual = 0;
  for (const Point& p : points) residual += std::pow(p.difference - (a + b * p.position), 2);
  const double scatter = n > 2 ? residual / (n - 2) : 0;
  const double d = null - mx;
  uncertainty = std::sqrt(std::max(noise, scatter) * (1.0 / n + d * d / sxx)) / std::abs(b);
  return std::isfinite(null) && std::isfinite(uncertainty);
}

double medianStep(std::vector<double> positions) {
  std::sort(positions.begin(), positions.end());
  std::vector<double> steps;
  for (std::size_t i = 1; i < positions.size(); ++i) {
    if (positions[i] > positions[i - 1]) steps.push_back(positions[i] - positions[i - 1]);
  }
  if (steps.empty()) return 0;
  std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
  return steps[steps.size() / 2];
}

}  // namespace

Analysis analyse(const AnalysisRequest& request) {
  using Kind = AnalysisError::Kind;
  if (request.pictures.size() < 2) {
    throw AnalysisError(Kind::NoPictures, "fewer than two pictures");
  }
  const Raster& first = *request.pictures.front().raster;
  auto sameSize = [&](const Raster& r) {
    return r.width == first.width && r.height == first.height;
  };
  for (std::size_t i = 0; i < request.pictures.size(); ++i) {
    if (!sameSize(*request.pictures[i].raster)) {
      throw AnalysisError(Kind::SizesDiffer, "pictures of different sizes", static_cast<int>(i));
    }
  }
  if (request.reference && !sameSize(*request.reference)) {
    throw AnalysisError(Kind::SizesDiffer, "pictures of different sizes", -1);
  }

  // Grey pictures as they are; colour ones converted once (kept in `converted`).
  std::vector<Raster> converted;
  converted.reserve(request.pictures.size() + 1);
  const auto grey = [&](const Raster* r) {
    if (r->channels == 1) return r;
    converted.push_back(toGrey(*r));
    return static_cast<const Raster*>(&converted.back());
  };
  std::vector<const Raster*> greyPictures;
  for (const PictureInput& p : request.pictures) greyPictures.push_back(grey(p.raster));
  const Raster* referenceGrey = request.reference ? grey(request.reference) : nullptr;
  const auto greyAt = [&](std::size_t i) -> const Raster& { return *greyPictures[i]; };

  Analysis result;
  if (request.disc) {
    result.disc = *request.disc;
  } else if (referenceGrey) {
    result.disc = findDisc(*referenceGrey, -1);
  } else {
    // The brightest picture shows the most of the disc's edge.
    std::size_t best = 0;
    double bestSum = -1;
    for (std::size_t i = 0; i < greyPictures.size(); ++i) {
      const double s = std::accumulate(greyAt(i).samples.begin(), greyAt(i).samples.end(), 0.0);
      if (s > bestSum) bestSum = s, best = i;
    }
    result.disc = findDisc(greyAt(best), static_cast<int>(best));
  }
  checkDisc(result.disc, first.width, first.height, request.zones, request.mirrorRadius);

  // Without a reference, the disc's full light is taken from the brightest picture: the
  // level 1 % of its disc's pixels pass, above its dark ground.
  double fullLight = 1;
  if (!referenceGrey) {
    const Disc& d = result.disc;
    std::vector<std::uint8_t> inside;
    std::vector<std::uint8_t> outside;
    for (const Raster* picture : greyPictures) {
      const Raster& g = *picture;
      for (int y = 0; y < g.height; y += 2) {
        for (int x = 0; x < g.width; x += 2) {
          const double r = std::hypot(x + 0.5 - d.x, y + 0.5 - d.y);
          if (r < 0.95 * d.radius) inside.push_back(g.row(y)[x]);
          if (r > 1.08 * d.radius && r < 1.3 * d.radius) outside.push_back(g.row(y)[x]);
        }
      }
    }
    if (inside.empty()) throw AnalysisError(Kind::NoDisc, "no disc found", 0);
    auto q = inside.begin() + static_cast<std::ptrdiff_t>(inside.size() * 0.99);
    std::nth_element(inside.begin(), q, inside.end());
    double ground = 0;
    if (!outside.empty()) {
      auto m = outside.begin() + static_cast<std::ptrdiff_t>(outside.size() / 2);
      std::nth_element(outside.begin(), m, outside.end());
      ground = *m;
    }
    fullLight = std::max(8.0, *q - ground);
  }
  const Measurer measurer(request.zones, request.mirrorRadius, result.disc, first.width,
                          first.height, referenceGrey, request.windowHalfAngle, fullLight);
  for (const Raster* g : greyPictures) result.balances.push_back(measurer.measure(*g));

  std::vector<double> positions;
  for (const PictureInput& p : request.pictures) positions.push_back(p.position);
  const double step = medianStep(positions);
  const double span = step > 0 ? 5 * step : 0.005 * request.mirrorRadius;

  for (std::size_t z = 0; z < request.zones.count(); ++z) {
    const int zone = static_cast<int>(z + 1);
    std::vector<Point> points;
    for (std::size_t i = 0; i < greyPictures.size(); ++i) {
      const Balance& b = result.balances[i][z];
      if (!b.counts) continue;
      points.push_back(
          {static_cast<int>(i), positions[i], b.right - b.left, b.uncertainty, b.linear, &b});
    }
    std::sort(points.begin(), points.end(),
              [](const Point& a, const Point& b) { return a.position < b.position; });
    // The right window is the brighter before the null (the knife nearer the mirror than
    // the zone's rays cross), the darker past it.
    const auto before = [](const Point& p) { return p.difference > 0; };
    std::size_t cross = 0;  // the first point past the null
    while (cross < points.size() && before(points[cross])) ++cross;
    if (points.empty() || cross == 0) {
      const double hi = points.empty() ? *std::min_element(positions.begin(), positions.end())
                                       : points.front().position;
      throw AnalysisError(Kind::AllPast, "every picture is past the zone's null", -1, zone,
                          hi - span, hi);
    }
    if (cross == points.size()) {
      const double lo = points.back().position;
      throw AnalysisError(Kind::AllBefore, "every picture is before the zone's null", -1, zone, lo,
                          lo + span);
    }
    // The linear pictures nearest the null on each side, as long as the two windows' sum
    // stays what it is at the null: while no point of them is all dark or all light, that
    // sum is 1 - 2e/s whatever the knife's position, and it drifts once some points clip,
    // where the difference bends away from its line.
    const auto sum = [](const Point& p) { return p.balance->left + p.balance->right; };
    const double atNull = 0.5 * (sum(points[cross - 1]) + sum(points[cross]));
    std::vector<Point> fitted;
    int beforeCount = 0, taken = 0;
    for (int side = 0; side < 2; ++side) {
      taken = 0;
      for (std::size_t k = 0; k < points.size() && taken < kFittedPerSide; ++k) {
        const std::size_t i = side == 0 ? cross - 1 - k : cross + k;
        if (side == 0 ? k >= cross : i >= points.size()) break;
        const Point& p = points[i];
        if (!p.linear) continue;
        if (taken > 0 && std::abs(sum(p) - atNull) > std::max(kSumDrift, 4 * p.sigma)) break;
        fitted.push_back(p);
        ++taken;
      }
      if (side == 0) beforeCount = taken;
    }
    double null = 0, uncertainty = 0;
    if (beforeCount == 0 || taken == 0 || !fitNull(fitted, null, uncertainty)) {
      throw AnalysisError(Kind::TooFewUsable, "too few usable pictures about the zone's null", -1,
                          zone, points[cross - 1].position, points[cross].position);
    }
    // The same fit for each sector pair alone: the scatter of their nulls tells what the
    // noise of the pictures and of the reference, the picture's compression and the
    // remains of uneven lighting do to the reading.
    std::vector<double> nulls;
    for (int k = 0; k < kSectors; ++k) {
      std::vector<Point> sector = fitted;
      bool complete = true;
      for (Point& p : sector) {
        p.difference = p.balance->sectors[k];
        complete = complete && std::isfinite(p.difference);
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
    ZoneReading reading{zone, null, uncertainty, {}};
    for (const Point& p : fitted) reading.picturesUsed.push_back(p.picture);
    std::sort(reading.picturesUsed.begin(), reading.picturesUsed.end());
    result.zones.push_back(std::move(reading));
  }
  return result;
}

}  // namespace cuchilla::analysis

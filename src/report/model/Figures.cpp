// SPDX-License-Identifier: GPL-3.0-or-later
// The figures of one set of readings, in double precision. Every profile is affine in the
// unknowns, so
//  - P-V(c) is convex and piecewise linear; its minimum lies where two edge heights cross,
//    one of the c that make H_j = H_l, and every such c is tried;
//  - the area-weighted variance is a quadratic in the unknowns whose coefficients are the
//    weighted covariances of the profiles; the integrand of each covariance is a cubic in
//    r on each piece, which Simpson's rule integrates exactly.
#include "report/model/Figures.h"

#include <algorithm>
#include <cmath>

#include "report/model/Statistics.h"

namespace cuchilla::report {

namespace {

using Profile = std::vector<double>;  // heights at r0..rN

// Area-weighted moments of profiles that are linear between the radii.
class Annulus {
 public:
  explicit Annulus(const std::vector<double>& radii) : r_(radii) {
    area_ = (r_.back() * r_.back() - r_.front() * r_.front()) / 2;
  }

  double mean(const Profile& f) const { return integral(f, Profile(f.size(), 1.0)) / area_; }

  double covariance(const Profile& f, const Profile& g) const {
    return integral(centred(f), centred(g)) / area_;
  }

  double rms(const Profile& f) const { return std::sqrt(std::max(0.0, covariance(f, f))); }

 private:
  Profile centred(const Profile& f) const {
    const double m = mean(f);
    Profile out(f);
    for (double& v : out) v -= m;
    return out;
  }

  // The integral of f g r dr from r0 to rN, f and g linear on each piece.
  double integral(const Profile& f, const Profile& g) const {
    double sum = 0;
    for (std::size_t j = 1; j < r_.size(); ++j) {
      const double a = r_[j - 1], b = r_[j], m = (a + b) / 2;
      const double fm = (f[j - 1] + f[j]) / 2, gm = (g[j - 1] + g[j]) / 2;
      sum += (b - a) / 6 * (f[j - 1] * g[j - 1] * a + 4 * fm * gm * m + f[j] * g[j] * b);
    }
    return sum;
  }

  std::vector<double> r_;
  double area_ = 0;
};

Profile combine(const Profile& a, double c, const Profile& b) {
  Profile out(a.size());
  for (std::size_t j = 0; j < a.size(); ++j) out[j] = a[j] + c * b[j];
  return out;
}

double peakToValley(const Profile& f) {
  const auto [lo, hi] = std::minmax_element(f.begin(), f.end());
  return *hi - *lo;
}

struct Minimum {
  double c = 0;
  double value = 0;
};

// The values of c where the upper envelope max_j (a_j + c b_j) changes its line, by the
// monotone hull of the lines sorted by slope (for equal slopes the highest line counts).
std::vector<double> upperBreaks(const Profile& a, const Profile& b) {
  std::vector<std::size_t> order(a.size());
  for (std::size_t j = 0; j < order.size(); ++j) order[j] = j;
  std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    return b[x] < b[y] || (b[x] == b[y] && a[x] < a[y]);
  });
  auto cross = [&](std::size_t x, std::size_t y) { return (a[x] - a[y]) / (b[y] - b[x]); };
  std::vector<std::size_t> hull;
  for (std::size_t j : order) {
    if (!hull.empty() && b[hull.back()] == b[j]) hull.pop_back();  // a higher parallel line
    while (hull.size() >= 2 &&
           cross(hull[hull.size() - 2], j) <= cross(hull[hull.size() - 2], hull.back())) {
      hull.pop_back();
    }
    hull.push_back(j);
  }
  std::vector<double> breaks;
  for (std::size_t i = 1; i < hull.size(); ++i) breaks.push_back(cross(hull[i - 1], hull[i]));
  return breaks;
}

// The c minimising P-V(a + c b). P-V is the upper envelope of the lines a_j + c b_j less
// their lower envelope: convex and piecewise linear, its corners where either envelope
// changes its line, and every such c is tried.
Minimum minimisePeakToValley(const Profile& a, const Profile& b) {
  std::vector<double> candidates = upperBreaks(a, b);
  Profile na(a), nb(b);
  for (std::size_t j = 0; j < a.size(); ++j) {
    na[j] = -a[j];
    nb[j] = -b[j];
  }
  const std::vector<double> lower = upperBreaks(na, nb);  // min f = -max(-f)
  candidates.insert(candidates.end(), lower.begin(), lower.end());
  Minimum best{0, peakToValley(a)};
  bool found = false;
  for (double c : candidates) {
    double lo = a[0] + c * b[0], hi = lo;
    for (std::size_t j = 1; j < a.size(); ++j) {
      const double v = a[j] + c * b[j];
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    if (!found || hi - lo < best.value) best = {c, hi - lo};
    found = true;
  }
  return best;
}

// The c minimising the RMS of a + c b, and that RMS.
Minimum minimiseRms(const Annulus& annulus, const Profile& a, const Profile& b) {
  const double vb = annulus.covariance(b, b);
  const double c = vb > 0 ? -annulus.covariance(a, b) / vb : 0;
  return {c, annulus.rms(combine(a, c, b))};
}

// H_j = sum over i <= j of v_i q_i w_i, H_0 = 0.
Profile integrate(const std::vector<double>& v, const std::vector<double>& q,
                  const std::vector<double>& w) {
  Profile h(v.size() + 1, 0.0);
  for (std::size_t i = 0; i < v.size(); ++i) h[i + 1] = h[i] + v[i] * q[i] * w[i];
  return h;
}

// The radius at which a zone from a to b balances: sqrt(3/5 (b^5 - a^5) / (b^3 - a^3)),
// written in powers of a/b that stay exact for a narrow zone.
double balanceRadius(double a, double b) {
  if (b <= 0) return 0;
  const double t = a / b;
  // (1 - t^5) / (1 - t^3) = (1 + t + t^2 + t^3 + t^4) / (1 + t + t^2)
  const double ratio = (1 + t + t * t + t * t * t + t * t * t * t) / (1 + t + t * t);
  return b * std::sqrt(0.6 * ratio);
}

}  // namespace

ZoneFigures::ZoneFigures(const TestInput& in, ZoneRadius zoneRadius,
                         const std::vector<double>& given)
    : conic_(in.conic), lambda_(in.wavelengthNm * 1e-6 * unitsPerMm(in.units)) {
  const std::size_t n = in.edges.size();
  const double k = in.source == Source::Fixed ? 2 : 1;
  const double R = in.radiusOfCurvature;
  radii_.push_back(in.innerEdge);
  radii_.insert(radii_.end(), in.edges.begin(), in.edges.end());
  // Zone geometry, the slope factor q_i = h_i / (k R^2) and the theoretical readings per
  // unit of conic, t_i, relative to zone 1.
  h_.resize(n);
  w_.resize(n);
  q_.resize(n);
  t_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double a = radii_[i], b = radii_[i + 1];
    h_[i] = given.size() == n                   ? given[i]
            : zoneRadius == ZoneRadius::Rms     ? std::sqrt((a * a + b * b) / 2)
            : zoneRadius == ZoneRadius::Balance ? balanceRadius(a, b)
                                                : (a + b) / 2;
    w_[i] = b - a;
    q_[i] = h_[i] / (k * R * R);
  }
  for (std::size_t i = 0; i < n; ++i) t_[i] = -k * (h_[i] * h_[i] - h_[0] * h_[0]) / (2 * R);
  bt_ = integrate(t_, q_, w_);
  bc_ = integrate(std::vector<double>(n, 1.0), q_, w_);
}

// The readings' part X (from -x_i) plus the target's conic part: A = X + b Bt.
ZoneFigures::Profile ZoneFigures::errorsProfile(const std::vector<double>& x) const {
  std::vector<double> minus(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) minus[i] = -x[i];
  return combine(integrate(minus, q_, w_), conic_, bt_);
}

Figures ZoneFigures::figures(const std::vector<double>& x) const {
  const Annulus annulus(radii_);
  const Profile a = errorsProfile(x);
  Figures f;

  // 1. The chord: H_N = H_0.
  const Minimum chord{-a.back() / bc_.back(),
                      peakToValley(combine(a, -a.back() / bc_.back(), bc_))};
  f.chordSurfaceWaves = chord.value / lambda_;

  // 2. The best reference parabola: the least P-V over the shifts that level two zones, and
  // never more than the chord's, one shift among them (rounding alone could make it so, for
  // a nearly flat profile).
  Minimum pv = minimisePeakToValley(a, bc_);
  if (chord.value < pv.value) pv = chord;
  f.bestParabolaShift = pv.c;
  f.bestParabolaSurfaceWaves = pv.value / lambda_;
  for (double v : combine(a, pv.c, bc_)) f.profile.push_back(v / lambda_);

  // 3. The RMS about the best focus.
  const Minimum rms = minimiseRms(annulus, a, bc_);
  f.rmsShift = rms.c;
  // A profile within a band of width P lies no more than P / 2 from its mean, so the least
  // RMS is never above half the least P-V; only rounding could put it there (a flat
  // profile: P-V 0, RMS 1e-17), and it is held to that bound.
  f.rmsSurfaceWaves = std::min(rms.value, pv.value / 2) / lambda_;

  // 4. The best-fit conic: b and c together minimising the RMS of X + b Bt + c Bc.
  const Profile xs = combine(a, -conic_, bt_);
  const double vtt = annulus.covariance(bt_, bt_), vcc = annulus.covariance(bc_, bc_);
  const double vtc = annulus.covariance(bt_, bc_);
  const double det = vtt * vcc - vtc * vtc;
  if (det > 1e-12 * vtt * vcc) {
    const double vxt = annulus.covariance(xs, bt_), vxc = annulus.covariance(xs, bc_);
    const double b = (-vxt * vcc + vxc * vtc) / det;
    const double c = (-vxc * vtt + vxt * vtc) / det;
    f.bestConic = b;
    const Profile about = combine(xs, b, bt_);
    f.bestConicRmsSurfaceWaves = annulus.rms(combine(about, c, bc_)) / lambda_;
    f.bestConicSurfaceWaves = minimisePeakToValley(about, bc_).value / lambda_;
  }
  return f;
}

std::vector<double> averaged(const std::vector<ReadingSet>& sets, std::size_t leftOut,
                             Average average) {
  const std::size_t n = sets.front().values.size();
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<double> zone;
    for (std::size_t s = 0; s < sets.size(); ++s) {
      if (s != leftOut) zone.push_back(sets[s].values[i]);
    }
    x[i] = average == Average::Median ? median(zone) : mean(zone);
  }
  return x;
}

}  // namespace cuchilla::report

// SPDX-License-Identifier: GPL-3.0-or-later
// The reduction of cuchilla-report, in double precision. Every height profile here is
// affine in the unknowns (the focus shift c, and for the best-fit conic the conic b): its
// values at the edges r0..rN are a + c * b, and between edges it is linear. So
//  - P-V(c) is convex and piecewise linear; its minimum lies where two edge heights cross,
//    one of the c that make H_j = H_l, and every such c is tried;
//  - the area-weighted variance is a quadratic in the unknowns whose coefficients are the
//    weighted covariances of the profiles; the integrand of each covariance is a cubic in
//    r on each piece, which Simpson's rule integrates exactly.
#include "report/model/ReportReduction.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <sstream>

#include "common/Fault.h"
#include "reduction/Reduction.h"
#include "report/model/Validation.h"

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

// The c minimising P-V(a + c b).
Minimum minimisePeakToValley(const Profile& a, const Profile& b) {
  Minimum best{0, peakToValley(a)};
  bool found = false;
  for (std::size_t j = 0; j < a.size(); ++j) {
    for (std::size_t l = j + 1; l < a.size(); ++l) {
      const double db = b[j] - b[l];
      if (db == 0) continue;
      const double c = -(a[j] - a[l]) / db;
      const double pv = peakToValley(combine(a, c, b));
      if (!found || pv < best.value) best = {c, pv};
      found = true;
    }
  }
  return best;
}

// The c minimising the RMS of a + c b, and that RMS.
Minimum minimiseRms(const Annulus& annulus, const Profile& a, const Profile& b) {
  const double vb = annulus.covariance(b, b);
  const double c = vb > 0 ? -annulus.covariance(a, b) / vb : 0;
  return {c, annulus.rms(combine(a, c, b))};
}

// The least RMS of a family of profiles, held to at most half the least P-V of the same
// family: a profile within a band of width P lies no more than P / 2 from its mean, so the
// exact figures keep that order, and only rounding could break it (a flat profile: P-V 0,
// RMS 1e-17).
double rmsWithinPeakToValley(double rms, double peakToValley) {
  return std::min(rms, peakToValley / 2);
}

// H_j = sum over i <= j of v_i q_i w_i, H_0 = 0.
Profile integrate(const std::vector<double>& v, const std::vector<double>& q,
                  const std::vector<double>& w) {
  Profile h(v.size() + 1, 0.0);
  for (std::size_t i = 0; i < v.size(); ++i) h[i + 1] = h[i] + v[i] * q[i] * w[i];
  return h;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double sampleDeviation(const std::vector<double>& v) {
  if (v.size() < 2) return 0;
  const double m = std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
  double s = 0;
  for (double x : v) s += (x - m) * (x - m);
  return std::sqrt(s / static_cast<double>(v.size() - 1));
}

// The classic screens' own reduction, when the test is one they could have reduced: a
// full disc, one set, a moving source, at most 10 zones, millimetres and 5600 A.
bool classicApplies(const TestInput& in) {
  return in.innerEdge == 0 && in.sets.size() == 1 && in.source == Source::Moving &&
         in.edges.size() <= 10 && in.units == Units::Millimetres && in.wavelengthNm == 560;
}

bool classicFigure(const TestInput& in, Report& report) {
  // Values beyond the single range cannot be typed into the screens.
  std::vector<double> values{in.diameter, in.radiusOfCurvature, in.conic, in.yMagnification};
  values.insert(values.end(), in.edges.begin(), in.edges.end());
  values.insert(values.end(), in.sets[0].values.begin(), in.sets[0].values.end());
  for (double v : values) {
    if (!(std::fabs(v) <= std::numeric_limits<float>::max())) return false;
  }
  FoucaultTest test;
  test.setup.diameter = static_cast<float>(in.diameter);
  test.setup.focalLength = static_cast<float>(in.radiusOfCurvature / 2);
  test.setup.conicConstant = static_cast<float>(in.conic);
  test.setup.zoneCount = static_cast<float>(in.edges.size());
  test.wavesPerMm = kWavesPerMm;
  test.yMagnification = static_cast<float>(in.yMagnification);
  for (std::size_t i = 0; i < in.edges.size(); ++i) {
    test.zones(static_cast<int>(i) + 1, OuterRadius) = static_cast<float>(in.edges[i]);
    test.zones(static_cast<int>(i) + 1, ObservedReading) = static_cast<float>(in.sets[0].values[i]);
  }
  try {
    reduce(test);
  } catch (const FatalError&) {
    return false;  // beyond single precision: the double figure stands in
  }
  report.classicSurfaceWaves =
      (static_cast<double>(test.maxPlotHeight) - test.minPlotHeight) / test.yMagnification;
  report.classicOneOverN = test.lambdaFraction;
  report.classicScreens = true;
  return true;
}

float oneOverN(double waves) {
  if (!(waves > 0) || 1 / waves > 1e30) return 0;  // a flat profile, as the screens show it
  return roundLambdaFraction(static_cast<float>(1 / waves));
}

}  // namespace

Report reduceReport(const TestInput& in, const Options& options) {
  validate(in, {});
  Report report;
  report.input = in;
  report.options = options;
  const std::size_t n = in.edges.size();
  const double k = in.source == Source::Fixed ? 2 : 1;
  const double R = in.radiusOfCurvature;
  const double lambda = in.wavelengthNm * 1e-6 * unitsPerMm(in.units);
  report.wavelength = lambda;

  report.radii.push_back(in.innerEdge);
  report.radii.insert(report.radii.end(), in.edges.begin(), in.edges.end());
  const Annulus annulus(report.radii);

  // Zone geometry, the slope factor q_i = h_i / (k R^2) and the theoretical readings per
  // unit of conic, t_i, relative to zone 1.
  std::vector<double> h(n), w(n), q(n), t(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double a = report.radii[i], b = report.radii[i + 1];
    h[i] = options.zoneRadius == ZoneRadius::Rms ? std::sqrt((a * a + b * b) / 2) : (a + b) / 2;
    w[i] = b - a;
    q[i] = h[i] / (k * R * R);
  }
  for (std::size_t i = 0; i < n; ++i) t[i] = -k * (h[i] * h[i] - h[0] * h[0]) / (2 * R);

  // The readings of each zone combined over the sets.
  std::vector<double> x(n);
  report.zones.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    ZoneRow& row = report.zones[i];
    for (const ReadingSet& set : in.sets) row.readings.push_back(set.values[i]);
    row.reading = options.average == Average::Median
                      ? median(row.readings)
                      : std::accumulate(row.readings.begin(), row.readings.end(), 0.0) /
                            static_cast<double>(row.readings.size());
    row.spread = sampleDeviation(row.readings);
    x[i] = row.reading;
  }

  // Profiles: the readings' part X (from -x_i), the conic's part Bt (per unit b) and the
  // focus shift's part Bc (per unit c); about the target, A = X + b Bt.
  const Profile bt = integrate(t, q, w);
  const Profile bc = integrate(std::vector<double>(n, 1.0), q, w);
  auto errorsProfile = [&](const std::vector<double>& readings) {
    std::vector<double> minus(n);
    for (std::size_t i = 0; i < n; ++i) minus[i] = -readings[i];
    return combine(integrate(minus, q, w), in.conic, bt);
  };
  const Profile a = errorsProfile(x);

  // 1. The chord.
  if (!(classicApplies(in) && classicFigure(in, report))) {
    const double c = -a.back() / bc.back();
    report.classicSurfaceWaves = peakToValley(combine(a, c, bc)) / lambda;
    report.classicOneOverN = oneOverN(report.classicSurfaceWaves);
  }

  // 2. The best reference parabola.
  const Minimum pv = minimisePeakToValley(a, bc);
  report.bestParabolaShift = pv.c;
  report.bestParabolaSurfaceWaves = pv.value / lambda;
  const Profile best = combine(a, pv.c, bc);
  for (double v : best) report.profile.push_back(v / lambda);

  // 3. RMS and Strehl.
  const Minimum rms = minimiseRms(annulus, a, bc);
  report.rmsShift = rms.c;
  report.rmsSurfaceWaves = rmsWithinPeakToValley(rms.value, pv.value) / lambda;
  const double phase = 2 * M_PI * 2 * report.rmsSurfaceWaves;
  report.strehl = std::exp(-phase * phase);

  // 4. The best-fit conic: b and c together minimising the RMS of X + b Bt + c Bc.
  const Profile xs = combine(a, -in.conic, bt);
  const double vtt = annulus.covariance(bt, bt), vcc = annulus.covariance(bc, bc);
  const double vtc = annulus.covariance(bt, bc);
  const double det = vtt * vcc - vtc * vtc;
  if (det > 1e-12 * vtt * vcc) {
    const double vxt = annulus.covariance(xs, bt), vxc = annulus.covariance(xs, bc);
    const double b = (-vxt * vcc + vxc * vtc) / det;
    const double c = (-vxc * vtt + vxt * vtc) / det;
    report.bestConic = b;
    const Profile about = combine(xs, b, bt);
    report.bestConicRmsSurfaceWaves = annulus.rms(combine(about, c, bc)) / lambda;
    report.bestConicSurfaceWaves = minimisePeakToValley(about, bc).value / lambda;
  }

  // 5. Per zone, about the best parabola.
  std::vector<double> spreads;
  for (std::size_t i = 0; i < n; ++i) {
    ZoneRow& row = report.zones[i];
    row.h = h[i];
    row.width = w[i];
    row.theoretical = -k * in.conic * h[i] * h[i] / (2 * R);
    row.error = in.conic * t[i] - x[i];
    row.slope = (row.error + pv.c) * q[i] / lambda;
    row.height = report.profile[i + 1];
    spreads.push_back(row.spread);
  }
  const double typical = median(spreads);
  for (ZoneRow& row : report.zones) row.outlier = row.spread > 3 * typical;

  // Each set on its own.
  for (const ReadingSet& set : in.sets) {
    const Profile own = errorsProfile(set.values);
    const Minimum ownPv = minimisePeakToValley(own, bc);
    SetFigures figures;
    figures.name = set.name;
    figures.bestParabolaSurfaceWaves = ownPv.value / lambda;
    figures.surfaceRmsWaves =
        rmsWithinPeakToValley(minimiseRms(annulus, own, bc).value, ownPv.value) / lambda;
    for (double v : combine(own, ownPv.c, bc)) figures.profile.push_back(v / lambda);
    report.sets.push_back(std::move(figures));
  }

  // Lengths so far apart in scale that the arithmetic overflows or underflows give no
  // figure at all, rather than infinities and NaN in the report.
  std::vector<double> figures{report.classicSurfaceWaves,
                              report.bestParabolaSurfaceWaves,
                              report.bestParabolaShift,
                              report.rmsSurfaceWaves,
                              report.rmsShift,
                              report.strehl,
                              report.bestConicRmsSurfaceWaves,
                              report.bestConicSurfaceWaves};
  if (report.bestConic) figures.push_back(*report.bestConic);
  for (const ZoneRow& row : report.zones) {
    figures.insert(figures.end(), {row.h, row.theoretical, row.reading, row.spread, row.error,
                                   row.slope, row.height});
  }
  for (const SetFigures& set : report.sets) {
    figures.insert(figures.end(), {set.bestParabolaSurfaceWaves, set.surfaceRmsWaves});
  }
  for (double v : figures) {
    if (!std::isfinite(v)) {
      throw InputError(in.origin, 0, "input",
                       "the lengths and readings are too far apart in scale to be reduced");
    }
  }
  return report;
}

}  // namespace cuchilla::report

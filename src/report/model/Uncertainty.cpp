// SPDX-License-Identifier: GPL-3.0-or-later
// Each figure is taken as a function of the zones' averaged readings. With n >= 2 sets the
// sets are resampled by leaving each out in turn (the jackknife): its standard error,
// times Student's t with n - 1 degrees of freedom, gives the interval about the estimate.
// The interval is exact for a figure linear in the readings (the
// best-fit conic; the heights while the best parabola touches the same zones) under
// Gaussian scatter, where a bootstrap of few sets gives intervals far too short. With one
// set and a stated uncertainty u_i of its readings, sets x_i + u_i e_i (e_i standard
// normal) are simulated and the interval is the basic bootstrap one about the estimate:
// [2 f - q_hi, 2 f - q_lo] from the simulated figures' quantiles. The RMS is resampled as
// its square (a quadratic in the readings, whose bias the jackknife removes exactly) and
// the Strehl ratio, a decreasing function of the RMS, takes the RMS interval's ends.
// A P-V or the RMS at the readings' noise floor (its interval, about the bias-corrected
// figure, lies wholly below the figure itself: with one set, every simulated figure above
// it) gets the upper bound [0, hi] from the resampled figures alone: the simulated upper
// quantile, or the figure plus t times the jackknife's standard error.
#include "report/model/Uncertainty.h"

#include <algorithm>
#include <cmath>

#include "report/model/Statistics.h"

namespace cuchilla::report {

namespace {

// The figures that get an interval, in one vector: the chord's P-V, the best parabola's,
// the RMS squared, the conic (NaN when none), then every zone's height.
enum Slot { kChord, kBestParabola, kRmsSquared, kConic, kHeights };

std::vector<double> quantities(const Figures& f) {
  std::vector<double> q{f.chordSurfaceWaves, f.bestParabolaSurfaceWaves,
                        f.rmsSurfaceWaves * f.rmsSurfaceWaves, f.bestConic ? *f.bestConic : NAN};
  q.insert(q.end(), f.profile.begin() + 1, f.profile.end());
  return q;
}

// The smallest number of sets m >= from whose interval, t(m - 1) sd / sqrt(m), is within
// 10 % of `figure`, for a figure whose scatter from one set to the next is `sd` (the
// half-width falls as m grows: a doubling search, then a bisection). At most kMostSets.
constexpr std::size_t kMostSets = 1000000;

std::size_t setsForTenPercent(double figure, double sd, double confidence, std::size_t from) {
  if (!(figure > 0)) return 0;
  auto within = [&](std::size_t m) {
    const double t = twoSidedQuantile(confidence, static_cast<unsigned>(m - 1));
    return t * sd / std::sqrt(static_cast<double>(m)) <= 0.1 * figure;
  };
  std::size_t lo = std::max<std::size_t>(from, 2);
  if (within(lo)) return lo;
  std::size_t hi = lo;
  while (!within(hi)) {
    lo = hi;
    if (hi >= kMostSets) return kMostSets;
    hi = std::min(2 * hi, kMostSets);
  }
  while (hi - lo > 1) {  // within(hi) and not within(lo)
    const std::size_t mid = lo + (hi - lo) / 2;
    (within(mid) ? hi : lo) = mid;
  }
  return hi;
}

}  // namespace

void estimateUncertainty(const ZoneFigures& zones, Report& report) {
  const TestInput& in = report.input;
  const double confidence = report.options.confidence;
  const std::size_t n = in.sets.size();
  const bool stated = n == 1 && !in.readingUncertainty.empty();
  if (n < 2 && !stated) return;

  std::vector<double> estimate;
  {
    Figures f;
    f.chordSurfaceWaves = report.chordSurfaceWaves;
    f.bestParabolaSurfaceWaves = report.bestParabolaSurfaceWaves;
    f.rmsSurfaceWaves = report.rmsSurfaceWaves;
    f.bestConic = report.bestConic;
    f.profile = report.profile;
    estimate = quantities(f);
  }
  const std::size_t count = estimate.size();
  std::vector<Interval> intervals(count);
  std::vector<bool> known(count, true);
  // The upper end of each figure's interval without the bias correction, for a figure at
  // the noise floor.
  std::vector<double> upper(count, NAN);
  double bestParabolaSd = 0;  // the scatter of the P-V from one set to the next

  if (!stated) {
    // The jackknife over the sets.
    std::vector<std::vector<double>> left(count);
    for (std::size_t s = 0; s < n; ++s) {
      const std::vector<double> q =
          quantities(zones.figures(averaged(in.sets, s, report.options.average)));
      for (std::size_t k = 0; k < count; ++k) left[k].push_back(q[k]);
    }
    const double t = twoSidedQuantile(confidence, static_cast<unsigned>(n - 1));
    const double dn = static_cast<double>(n);
    for (std::size_t k = 0; k < count; ++k) {
      const double centre = mean(left[k]);
      double sum = 0;
      for (double v : left[k]) sum += (v - centre) * (v - centre);
      const double se = std::sqrt((dn - 1) / dn * sum);
      // The RMS squared is a quadratic in the mean readings, whose bias the jackknife
      // removes exactly; a P-V or a height is piecewise linear, its bias estimate mere
      // noise, and so is any from the median, which leaving one out barely moves.
      const bool quadratic = k == kRmsSquared && report.options.average == Average::Mean;
      const double unbiased =
          quadratic ? estimate[k] - (dn - 1) * (centre - estimate[k]) : estimate[k];
      intervals[k] = {unbiased - t * se, unbiased + t * se};
      upper[k] = estimate[k] + t * se;
      known[k] = std::isfinite(intervals[k].lo) && std::isfinite(intervals[k].hi);
      if (k == kBestParabola) bestParabolaSd = se * std::sqrt(dn);
    }
  } else {
    // Simulated sets about the one set read.
    NormalDraws draws(kSimulationSeed);
    const std::vector<double>& x = in.sets.front().values;
    std::vector<std::vector<double>> simulated(count);
    std::vector<double> drawn(x.size());
    for (int trial = 0; trial < kSimulatedSets; ++trial) {
      for (std::size_t i = 0; i < x.size(); ++i) {
        drawn[i] = x[i] + in.readingUncertainty[i] * draws.next();
      }
      const std::vector<double> q = quantities(zones.figures(drawn));
      for (std::size_t k = 0; k < count; ++k) simulated[k].push_back(q[k]);
    }
    for (std::size_t k = 0; k < count; ++k) {
      known[k] = std::all_of(simulated[k].begin(), simulated[k].end(),
                             [](double v) { return std::isfinite(v); });
      if (!known[k]) continue;
      const double lo = quantile(simulated[k], (1 - confidence) / 2);
      const double hi = quantile(simulated[k], (1 + confidence) / 2);
      intervals[k] = {2 * estimate[k] - hi, 2 * estimate[k] - lo};
      upper[k] = hi;
      known[k] = std::isfinite(intervals[k].lo) && std::isfinite(intervals[k].hi);
      if (k == kBestParabola) bestParabolaSd = sampleDeviation(simulated[k]);
    }
  }

  // The P-Vs and the RMS are never negative: one whose interval lies below it is at the
  // noise floor, and its interval is the bound [0, upper].
  auto atFloor = [&](Slot k) {
    const bool below = known[k] && intervals[k].hi < estimate[k];
    if (below) intervals[k] = {0, upper[k]};
    return below;
  };
  Uncertainty u;
  u.source = stated ? UncertaintySource::Stated : UncertaintySource::Sets;
  u.confidence = confidence;
  u.chordBound = atFloor(kChord);
  u.bestParabolaBound = atFloor(kBestParabola);
  u.rmsBound = atFloor(kRmsSquared);
  auto nonNegative = [](Interval i) { return Interval{std::max(0.0, i.lo), std::max(0.0, i.hi)}; };
  u.chordSurfaceWaves = nonNegative(intervals[kChord]);
  u.bestParabolaSurfaceWaves = nonNegative(intervals[kBestParabola]);
  const Interval squared = nonNegative(intervals[kRmsSquared]);
  u.rmsSurfaceWaves = {std::sqrt(squared.lo), std::sqrt(squared.hi)};
  u.strehl = {strehlOfSurfaceRms(u.rmsSurfaceWaves.hi), strehlOfSurfaceRms(u.rmsSurfaceWaves.lo)};
  if (report.bestConic && known[kConic]) u.bestConic = intervals[kConic];
  // Lengths far apart in scale may leave a figure finite and its resampled ones not: then
  // no interval is given rather than one without bounds.
  for (const Interval& i : {u.chordSurfaceWaves, u.bestParabolaSurfaceWaves, u.rmsSurfaceWaves,
                            u.strehl, u.bestConic.value_or(Interval{})}) {
    if (!std::isfinite(i.lo) || !std::isfinite(i.hi)) return;
  }
  for (std::size_t i = 0; i < report.zones.size(); ++i) {
    if (known[kHeights + i]) report.zones[i].heightInterval = intervals[kHeights + i];
  }
  // A P-V at the noise floor is mostly the noise itself, and ±10 % of it means nothing: no
  // number of sets is given for it.
  if (!u.bestParabolaBound) {
    u.setsForTenPercent =
        setsForTenPercent(report.bestParabolaSurfaceWaves, bestParabolaSd, confidence, n);
  }

  // The zones whose readings scatter most: by the sets' spread, or by the stated
  // uncertainty when it differs from zone to zone.
  std::vector<double> scatter;
  for (std::size_t i = 0; i < report.zones.size(); ++i) {
    scatter.push_back(stated ? in.readingUncertainty[i] : report.zones[i].spread);
  }
  std::vector<std::size_t> order(scatter.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return scatter[a] > scatter[b]; });
  const double least = *std::min_element(scatter.begin(), scatter.end());
  for (std::size_t i : order) {
    if (u.scatteredZones.size() == 3 || !(scatter[i] > least)) break;
    u.scatteredZones.push_back(i);
  }
  report.uncertainty = u;
}

}  // namespace cuchilla::report

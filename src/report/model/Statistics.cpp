// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/model/Statistics.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace cuchilla::report {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double mean(const std::vector<double>& v) {
  return std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

double sampleDeviation(const std::vector<double>& v) {
  if (v.size() < 2) return 0;
  const double m = mean(v);
  double s = 0;
  for (double x : v) s += (x - m) * (x - m);
  return std::sqrt(s / static_cast<double>(v.size() - 1));
}

double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  const double at = q * static_cast<double>(v.size() - 1);
  const auto below = static_cast<std::size_t>(std::floor(at));
  const std::size_t above = std::min(below + 1, v.size() - 1);
  return v[below] + (at - static_cast<double>(below)) * (v[above] - v[below]);
}

namespace {

// P(|T| <= t): for Student's T by the finite series of its integer degrees of freedom
// (with theta = atan(t / sqrt(dof))), for the normal distribution by erf.
double centralProbability(double t, unsigned dof) {
  if (dof == 0) return std::erf(t / std::sqrt(2.0));
  const double theta = std::atan(t / std::sqrt(static_cast<double>(dof)));
  const double c2 = std::cos(theta) * std::cos(theta), s = std::sin(theta);
  double term = 1, sum = 1;
  if (dof % 2 == 0) {
    for (unsigned j = 2; j < dof; j += 2) {
      term *= c2 * (j - 1) / j;
      sum += term;
    }
    return s * sum;
  }
  if (dof == 1) return 2 * theta / M_PI;
  for (unsigned j = 3; j < dof; j += 2) {
    term *= c2 * (j - 1) / j;
    sum += term;
  }
  return 2 / M_PI * (theta + s * std::cos(theta) * sum);
}

}  // namespace

double twoSidedQuantile(double confidence, unsigned dof) {
  if (dof > 200) {
    // The Cornish-Fisher expansion about the normal quantile, within 1e-6 of t there.
    const double z = twoSidedQuantile(confidence, 0), v = dof;
    return z + (z * z * z + z) / (4 * v) +
           (5 * std::pow(z, 5) + 16 * z * z * z + 3 * z) / (96 * v * v);
  }
  double lo = 0, hi = 1;
  while (centralProbability(hi, dof) < confidence && hi < 1e12) hi *= 2;
  for (int i = 0; i < 200 && hi - lo > 1e-12 * hi; ++i) {
    const double mid = (lo + hi) / 2;
    (centralProbability(mid, dof) < confidence ? lo : hi) = mid;
  }
  return (lo + hi) / 2;
}

double NormalDraws::next() {
  if (haveSpare_) {
    haveSpare_ = false;
    return spare_;
  }
  // Two uniforms in (0, 1] from the top 53 bits of each draw.
  auto uniform = [this] { return (static_cast<double>(engine_() >> 11) + 1) * 0x1p-53; };
  const double radius = std::sqrt(-2 * std::log(uniform()));
  const double angle = 2 * M_PI * uniform();
  spare_ = radius * std::sin(angle);
  haveSpare_ = true;
  return radius * std::cos(angle);
}

}  // namespace cuchilla::report

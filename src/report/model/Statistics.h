// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The statistics behind the intervals, on the standard library alone and the same on every
// platform (the random draws too, so that a report is reproducible anywhere).
#include <cstdint>
#include <random>
#include <vector>

namespace cuchilla::report {

double median(std::vector<double> values);
double mean(const std::vector<double>& values);
double sampleDeviation(const std::vector<double>& values);  // 0 below two values

// The q-quantile (0 <= q <= 1) of `values`, linear between order statistics.
double quantile(std::vector<double> values, double q);

// t such that P(|T| <= t) = confidence for Student's T with `dof` degrees of freedom
// (dof >= 1); dof 0 stands for the normal distribution.
double twoSidedQuantile(double confidence, unsigned dof);

// Standard normal draws from a fixed seed: the 64-bit Mersenne twister (whose output the
// C++ standard fixes) and the Box-Muller transform (std::normal_distribution differs
// between standard libraries).
class NormalDraws {
 public:
  explicit NormalDraws(std::uint64_t seed) : engine_(seed) {}
  double next();

 private:
  std::mt19937_64 engine_;
  double spare_ = 0;
  bool haveSpare_ = false;
};

}  // namespace cuchilla::report

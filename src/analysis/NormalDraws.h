// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Normal draws by Box-Muller over the standard's fixed Mersenne twister: the same on every
// standard library (std::normal_distribution's are not).
#include <cmath>
#include <cstdint>
#include <random>

namespace cuchilla::analysis {

class NormalDraws {
 public:
  explicit NormalDraws(std::uint32_t seed) : engine_(seed) {}
  double next() {
    if (spare_) {
      spare_ = false;
      return second_;
    }
    const double u1 = (engine_() + 1.0) / 4294967297.0, u2 = engine_() / 4294967296.0;
    const double radius = std::sqrt(-2 * std::log(u1)), angle = 6.283185307179586 * u2;
    second_ = radius * std::sin(angle);
    spare_ = true;
    return radius * std::cos(angle);
  }

 private:
  std::mt19937 engine_;
  bool spare_ = false;
  double second_ = 0;
};

}  // namespace cuchilla::analysis

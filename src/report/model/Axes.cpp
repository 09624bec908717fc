// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/model/Axes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace cuchilla::report {

double niceStep(double range, int count) {
  const double raw = range / count;
  const double power = std::pow(10, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0}) {
    if (m * power >= raw) return m * power;
  }
  return 10 * power;
}

std::string number(double value, double step) {
  char text[32];
  const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
  std::snprintf(text, sizeof text, "%.*f", decimals, std::fabs(value) < step / 1e6 ? 0.0 : value);
  return text;
}

}  // namespace cuchilla::report

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The numbers along a plot's axes.
#include <string>

namespace cuchilla::report {

// A round step (1, 2 or 5 times a power of ten) giving about `count` intervals of `range`.
double niceStep(double range, int count);

// `value` with as many decimals as `step` needs (0 for a value within step / 10^6 of 0).
std::string number(double value, double step);

}  // namespace cuchilla::report

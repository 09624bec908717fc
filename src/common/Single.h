// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Single-precision storage rules. Every stored number is a float; within one
// assignment the arithmetic runs in long double (a 64-bit significand on x86-64)
// and is rounded to float once, when stored. A result outside the float range is
// the fatal "Overflow"; a division by zero is the fatal "Division by zero".
#include <cfloat>
#include <cmath>

#include "common/Fault.h"

namespace cuchilla {

using Extended = long double;

// Rounds an extended value to single precision; fatal "Overflow" when it does not fit.
inline float toSingle(Extended value) {
  if (std::isnan(value)) throw FatalError(Fault::Overflow);
  const float stored = static_cast<float>(value);
  if (std::isinf(stored)) throw FatalError(Fault::Overflow);
  return stored;
}

// a / b in extended precision; fatal "Division by zero" when b is 0.
inline Extended quotient(Extended a, Extended b) {
  if (b == 0) throw FatalError(Fault::DivisionByZero);
  return a / b;
}

// Nearest integer, halves to the even neighbour (screen rows, columns, pixels, zones).
inline Extended roundHalfEven(Extended value) {
  return std::rint(value);  // the default rounding mode; no exception flag is read
}

}  // namespace cuchilla

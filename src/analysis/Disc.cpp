// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/Disc.h"

#include <cmath>

namespace cuchilla::analysis {

// Both conversions turn the offset into the tilt axis' frame, scale only its part across the axis
// and turn it back, so one undoes the other up to rounding; a round disc just copies the offset.
void Disc::toMirror(double dx, double dy, double& mx, double& my) const {
  if (round()) {
    mx = dx, my = dy;
    return;
  }
  const double ca = std::cos(axis), sa = std::sin(axis);
  const double along = dx * ca + dy * sa;
  const double acrossAxis = (-dx * sa + dy * ca) * (radius / across());
  mx = along * ca - acrossAxis * sa;
  my = along * sa + acrossAxis * ca;
}

void Disc::toPicture(double mx, double my, double& dx, double& dy) const {
  if (round()) {
    dx = mx, dy = my;
    return;
  }
  const double ca = std::cos(axis), sa = std::sin(axis);
  const double along = mx * ca + my * sa;
  const double acrossAxis = (-mx * sa + my * ca) * (across() / radius);
  dx = along * ca - acrossAxis * sa;
  dy = along * sa + acrossAxis * ca;
}

double Disc::edgeAlong(double angle) const {
  if (round()) return radius;
  const double c = std::cos(angle - axis), s = std::sin(angle - axis);
  const double b = across();
  // The ellipse in polar form: with radius 100 and across() 50 it gives 100 along the axis (s = 0)
  // and 50 at right angles to it (c = 0).
  return radius * b / std::sqrt(b * b * c * c + radius * radius * s * s);
}

}  // namespace cuchilla::analysis

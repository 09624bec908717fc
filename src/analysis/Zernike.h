// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Zernike polynomials in Noll's order, normalised to an RMS of 1 over the unit disc:
// Z_j(rho, phi) = sqrt(n + 1) R_n^|m|(rho) (sqrt 2 cos m phi for even j, sqrt 2 sin m phi for
// odd j; 1 for m = 0). They are evaluated in Cartesian form on the unit disc, x to the right
// and y up, so that their gradient has no singularity at the centre.
#include <string>

namespace cuchilla::analysis {

constexpr int kMaxNoll = 37;

struct ZernikeIndex {
  int n = 0, m = 0;  // radial order, signed azimuthal frequency (negative: the sine term)
};

// Noll's j (from 1) as (n, m). Throws std::invalid_argument for j < 1.
ZernikeIndex nollIndex(int j);
// The term's usual name in English ("astigmatism", "coma", ...).
std::string zernikeName(int j);

struct ZernikeValue {
  double value = 0, dx = 0, dy = 0;
};
// Z_j and its gradient at (x, y) on the unit disc.
ZernikeValue zernike(int j, double x, double y);

}  // namespace cuchilla::analysis

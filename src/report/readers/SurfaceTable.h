// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The [surface] table of a test file: errors of the surface that are not of revolution,
// as Zernike terms (Noll's order, normalised, surface nanometres), for the simulator.
//   [surface]
//   zernike = [{noll = 5, nm = 40}, {noll = 8, nm = -12}]
#include <string>
#include <vector>

namespace cuchilla::report {

struct SurfaceTerm {
  int noll = 0;
  double nm = 0;
};

// The terms of the file's text (none without a [surface] table). Throws InputError naming
// the field (surface.zernike[2].noll).
std::vector<SurfaceTerm> readSurfaceTerms(const std::string& text, const std::string& origin);

}  // namespace cuchilla::report

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the plot of a surface map shows: the heights on the map's square grid, the
// astigmatism's magnitude and axis, in millimetres and nanometres (docs/map.md).
#include <vector>

namespace cuchilla::report {

struct MapPicture {
  int across = 0;               // cells along x and along y
  double x0 = 0, cell = 0;      // mm: cell (i, j) at x = x0 + i cell, y = x0 + j cell
  std::vector<double> heights;  // surface nm, [j * across + i]; NaN outside the map
  double astigmatismNm = 0;     // wavefront P-V
  double axisDegrees = 0;       // anticlockwise from +x
  double pvNm = 0, rmsNm = 0;   // wavefront
  double wavelengthNm = 560;
};

}  // namespace cuchilla::report

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The mirror's disc in a picture: what the analysis finds, what it lays the mask over, and
// what the simulator draws.

namespace cuchilla::analysis {

struct Disc {
  double x = 0, y = 0;  // centre, pixels from the picture's top-left corner
  double radius = 0;    // pixels
};

}  // namespace cuchilla::analysis

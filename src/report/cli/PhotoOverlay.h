// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A picture with what the analysis saw drawn on it: the disc's edge, every zone's two
// windows (outlined green where they balance within their noise, else the brighter one
// yellow and the darker blue), and under the disc a pair of bars per zone, the left and
// the right window's mean light.
#include <vector>

#include "analysis/Analysis.h"

namespace cuchilla::report {

analysis::Raster drawOverlay(const analysis::Raster& picture, const analysis::Disc& disc,
                             const analysis::Zones& zones, double mirrorRadius,
                             const std::vector<analysis::Balance>& balances,
                             double windowHalfAngle);

}  // namespace cuchilla::report

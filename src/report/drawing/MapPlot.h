// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The plot of a surface map: the heights in false colour with contours, a colour bar in nm
// and waves, the axis of astigmatism, and the profiles across the horizontal and vertical
// diameters. PDF, SVG or PNG by the file's name; throws std::runtime_error when the file
// cannot be written.
#include <string>

#include "report/model/MapPicture.h"

namespace cuchilla::report {

// The map's square spans 30 to 430 points across and 50 to 450 down, its grid's edges at
// its sides.
void writeMapPlot(const MapPicture& map, const std::string& path);

}  // namespace cuchilla::report

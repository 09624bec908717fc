// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A Couder mask drawn to print at true size: the mirror's outline, a pair of openings for
// each zone (left and right of the centre, odd zones above the horizontal diameter and even
// zones below, so that neighbouring openings never merge and every edge lies exactly at
// its radius), the radii written beside each opening and in a list, and a ruler of 100 mm
// (or 4 in) to check the printer's scale. Its geometry is report/MaskGeometry.h; a sheet
// larger than the paper is drawn as the pages of maskPages, each labelled with its row,
// column and number, with the alignment crosses and the corners to trim along.
#include <string>

#include "report/model/MaskGeometry.h"

namespace cuchilla::report {

// Writes the mask (PDF; SVG holds a single page only); throws std::runtime_error when the file
// cannot be written.
void drawMask(const MaskRequest& request, const MaskLayout& layout, const MaskPages& pages,
              const std::string& path);

}  // namespace cuchilla::report

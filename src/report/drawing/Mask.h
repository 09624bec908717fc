// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A Couder mask to print at true size: the mirror's outline, a pair of openings for each
// zone (left and right of the centre, odd zones above the horizontal diameter and even
// zones below, so that neighbouring openings never merge and every edge lies exactly at
// its radius), the radii written beside each opening and in a table, and a ruler of 100 mm
// (or 4 in) to check the printer's scale.
#include <string>
#include <vector>

#include "report/model/TestInput.h"

namespace cuchilla::report {

enum class Paper { A4, Letter };

struct MaskRequest {
  Units units = Units::Millimetres;
  double diameter = 0;
  double focalLength = 0;
  double innerEdge = 0;
  int zoneCount = 0;          // 0: the count the classic screens suggest
  std::vector<double> edges;  // empty: the radii the classic screens suggest
  Paper paper = Paper::A4;
};

// The outer edges the mask gets: the given ones, else those the classic screens suggest
// for the diameter and focal length (in millimetres, then in the request's unit).
std::vector<double> maskEdges(const MaskRequest& request);

// Checks the request (InputError naming the option) and writes the mask; throws
// std::runtime_error when the file cannot be written.
void writeMask(const MaskRequest& request, const std::string& path);

}  // namespace cuchilla::report

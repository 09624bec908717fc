// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Couder zones the program suggests for a mirror: how many, and where each ends. The
// entry screens show and take these values; cuchilla-report draws its masks from them.
// Lengths in millimetres, single precision like the rest of the classic arithmetic.
#include <vector>

namespace cuchilla {

// (D^2 / F)^0.4, at least 2: the number of zones suggested for the mirror, unrounded.
float suggestedZoneCount(float diameter, float focalLength);

// The zone count a count offered by the operator becomes: at most 10, rounded to the
// nearest whole number, halves to even.
float zoneCountTaken(float count);

// (i / N)^0.6 * D / 2: the suggested outer radius of zone i of N, in mm.
float suggestedOuterRadius(int zone, int zoneCount, float diameter);

// That radius rounded half up to a whole millimetre: the value an empty entry takes.
float suggestedRadiusTaken(int zone, int zoneCount, float diameter);

// The outer radii of zones 1..N taken when every suggestion is accepted, N the suggested
// count taken (zoneCount 0), or of the given number of zones.
std::vector<float> suggestedZoneRadii(float diameter, float focalLength, int zoneCount = 0);

}  // namespace cuchilla

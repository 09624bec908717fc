// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Foucault reduction as pure arithmetic over the test data: no screen, no keyboard.
#include "reduction/FoucaultTest.h"

namespace cuchilla {

// Wavelengths of 5600 A in one millimetre: the unit of the heights, set at the readings.
inline constexpr float kWavesPerMm = 1785.714f;

// Fills radiusOfCurvature, the derived zone columns 2, 3, 4, 5, 7, 9..14 of zones
// 1..zoneCount and the result scalars from the outer radii, the readings, the mirror
// parameters, wavesPerMm and yMagnification. Every assignment is evaluated in extended
// precision and rounded to single once, when stored; a stored value outside the single
// range is the fatal "Overflow", a division by zero the fatal "Division by zero".
void reduce(FoucaultTest& test);

// The step of the rounding of n in 1/n wavelength: 100 below 10, 10 from 10 up to and
// including 15, 1 above 15 (a negative n takes 100).
float lambdaRoundingFactor(float n);

// n rounded half up to that step: to 0.01, 0.1 or a whole number.
float roundLambdaFraction(float n);

}  // namespace cuchilla

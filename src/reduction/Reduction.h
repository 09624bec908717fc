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

}  // namespace cuchilla

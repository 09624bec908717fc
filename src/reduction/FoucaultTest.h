// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The data of one Foucault test that the reduction reads and writes: the mirror
// parameters, the zone table, the constants typed or set at entry and the result
// scalars. MirrorTest (session/) is this record plus the state of the screens.
#include "reduction/ZoneTable.h"

namespace cuchilla {

// The mirror parameters; lengths in millimetres, all single precision.
struct MirrorSetup {
  float diameter = 0;           // 50..1000
  float focalLength = 0;        // diameter..100 x diameter
  float radiusOfCurvature = 0;  // 2 x focalLength, recomputed by every reduction
  float suggestedZones = 0;     // (diameter^2 / focalLength)^0.4, at least 2, not rounded
  float zoneCount = 0;          // an integral value 2..10, held as a single
  float conicConstant = 0;      // b: -1 parabola, 0 sphere
};

struct FoucaultTest {
  MirrorSetup setup;
  ZoneTable zones;
  float wavesPerMm = 0;      // wavelengths of 5600 A per mm: 1785.714
  float yMagnification = 0;  // never 0 after the readings are entered

  // Results of the reduction.
  float graphXScale = 0;       // plot units per mm: 256 / OuterRadius(N)
  float runningHeight = 0;     // after the reduction: Height(N), 0 apart from rounding
  float correction = 0;        // mm, added to every ObservedError
  float lambdaFraction = 0;    // n of the peak-to-valley error 1/n wavelength (times Y / Y)
  float weightedErrorSum = 0;  // working values of the reduction
  float weightSum = 0;
  float maxPlotHeight = 0;
  float minPlotHeight = 0;
  float roundingFactor = 0;

  int zoneCount() const { return static_cast<int>(setup.zoneCount); }
};

}  // namespace cuchilla

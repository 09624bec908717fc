// SPDX-License-Identifier: GPL-3.0-or-later
// The Foucault reduction. Per zone, the difference between the theoretical knife-edge
// reading of the ideal conic and the observed one is turned into a slope error of the
// surface; the slopes, integrated over the zone widths, give a height profile from the
// center to the edge. One common correction of all readings, the weighted mean error,
// brings the profile back at the edge to the level of the center. Heights are counted in
// wavelengths of 5600 A times Y, so Y divided by the peak-to-valley height is the n of a
// surface error of 1/n wavelength, whatever Y is.
//
// Each assignment is evaluated in extended precision from stored single values and is
// rounded to single once, when it is stored (toSingle: "Overflow" outside the range).
// The program's constants are single-precision values. Nothing is validated here: a
// zero divisor is the fatal "Division by zero", except the peak-to-valley, which is
// guarded because a flat profile is a legitimate result.
#include "reduction/Reduction.h"

#include <cmath>

#include "common/Single.h"

namespace cuchilla {

namespace {

// A stored cell, widened for the arithmetic of one assignment.
Extended cell(const ZoneTable& zones, int zone, ZoneColumn column) {
  return zones(zone, column);
}

// The radius of curvature R = 2F.
void setRadiusOfCurvature(MirrorSetup& setup) {
  setup.radiusOfCurvature = toSingle(2.0f * Extended{setup.focalLength});
}

// Zone geometry. Zone 1 is the central disc, zone i the ring outside zone i-1; radii that
// do not grow give negative widths, which are used with their sign.
void setZoneGeometry(ZoneTable& zones, int n) {
  zones(1, ZoneWidth) = zones(1, OuterRadius);
  zones(1, MeanRadius) = toSingle(cell(zones, 1, OuterRadius) / 2.0f);
  for (int i = 2; i <= n; ++i) {
    zones(i, ZoneWidth) = toSingle(cell(zones, i, OuterRadius) - cell(zones, i - 1, OuterRadius));
    zones(i, MeanRadius) =
        toSingle((cell(zones, i, OuterRadius) + cell(zones, i - 1, OuterRadius)) / 2.0f);
  }
}

// Theoretical readings, observed errors, slope factors and the two sums that give the
// correction. h is the zone's mean radius; h^2 is h * h.
void setErrorsAndWeights(FoucaultTest& test, int n) {
  ZoneTable& zones = test.zones;
  const Extended r = test.setup.radiusOfCurvature;
  const Extended b = test.setup.conicConstant;
  const Extended y = test.yMagnification;
  const Extended wavesPerMm = test.wavesPerMm;
  for (int i = 1; i <= n; ++i) {
    const Extended h = cell(zones, i, MeanRadius);
    zones(i, TheoreticalReading) = toSingle(quotient(-b * (h * h), r * 2.0f));
    // Against the stored reading of zone 1, so zone 1 gets exactly 0.
    zones(i, TheoreticalRelative) =
        toSingle(cell(zones, i, TheoreticalReading) - cell(zones, 1, TheoreticalReading));
    zones(i, ObservedError) =
        toSingle(cell(zones, i, TheoreticalRelative) - cell(zones, i, ObservedReading));
    zones(i, SlopeFactor) = toSingle(quotient(h, r * r) * wavesPerMm * y);
    test.weightedErrorSum = toSingle(cell(zones, i, ObservedError) * cell(zones, i, SlopeFactor) *
                                         cell(zones, i, ZoneWidth) +
                                     test.weightedErrorSum);
    test.weightSum =
        toSingle(cell(zones, i, SlopeFactor) * cell(zones, i, ZoneWidth) + test.weightSum);
  }
}

// Corrected slopes integrated into heights, and their extremes on the graph's scale (the
// center at 80). Both comparisons are strict and independent.
void integrateHeights(FoucaultTest& test, int n) {
  ZoneTable& zones = test.zones;
  for (int i = 1; i <= n; ++i) {
    zones(i, CorrectedError) = toSingle(cell(zones, i, ObservedError) + test.correction);
    zones(i, Slope) = toSingle(cell(zones, i, CorrectedError) * cell(zones, i, SlopeFactor));
    zones(i, HeightStep) = toSingle(cell(zones, i, Slope) * cell(zones, i, ZoneWidth));
    test.runningHeight = toSingle(cell(zones, i, HeightStep) + test.runningHeight);
    zones(i, Height) = test.runningHeight;
    zones(i, PlotHeight) = toSingle(cell(zones, i, Height) + 80.0f);
    if (zones(i, PlotHeight) > test.maxPlotHeight) test.maxPlotHeight = zones(i, PlotHeight);
    if (zones(i, PlotHeight) < test.minPlotHeight) test.minPlotHeight = zones(i, PlotHeight);
  }
}

// n of the peak-to-valley surface error 1/n wavelength; a flat profile leaves it at 0.
void setLambdaFraction(FoucaultTest& test) {
  test.lambdaFraction = toSingle(Extended{test.maxPlotHeight} - test.minPlotHeight);
  if (test.lambdaFraction != 0.0f) {
    test.lambdaFraction = toSingle(Extended{test.yMagnification} / test.lambdaFraction);
  }
}

}  // namespace

float lambdaRoundingFactor(float n) {
  if (n < 10.0f) return 100.0f;
  if (n <= 15.0f) return 10.0f;
  return 1.0f;
}

float roundLambdaFraction(float n) {
  const Extended factor = lambdaRoundingFactor(n);
  return toSingle(std::floor((0.5f / factor + n) * factor) / factor);
}

void reduce(FoucaultTest& test) {
  const int n = test.zoneCount();
  test.weightedErrorSum = 0.0f;
  test.weightSum = 0.0f;
  setRadiusOfCurvature(test.setup);
  // Plot units per mm of radius, so that the edge lies at x = 256.
  test.graphXScale = toSingle(quotient(256.0f, cell(test.zones, n, OuterRadius)));
  setZoneGeometry(test.zones, n);
  // The extremes start at the center's level, so the center always takes part in the
  // peak-to-valley.
  test.maxPlotHeight = 80.0f;
  test.minPlotHeight = 80.0f;
  test.runningHeight = 0.0f;
  setErrorsAndWeights(test, n);
  // The correction that makes the weighted corrected errors sum to zero, so that the
  // profile ends at the edge at the level of the center. A weightSum that underflowed to
  // 0 (a vanishing Y or outer radius) is the fatal "Division by zero".
  test.correction = toSingle(quotient(-Extended{test.weightedErrorSum}, test.weightSum));
  integrateHeights(test, n);
  setLambdaFraction(test);
  // Rounded as every 1/n is shown.
  test.roundingFactor = lambdaRoundingFactor(test.lambdaFraction);
  test.lambdaFraction = roundLambdaFraction(test.lambdaFraction);
}

}  // namespace cuchilla

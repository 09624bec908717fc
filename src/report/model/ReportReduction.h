// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The double-precision reduction of cuchilla-report: the figure about the chord (the
// classic one), about the best reference parabola, the RMS and the Strehl ratio, the
// best-fit conic, the per-zone table and the figures of each reading set. The
// definitions are in docs/report.md.
#include <optional>
#include <string>
#include <vector>

#include "report/model/TestInput.h"

namespace cuchilla::report {

enum class ZoneRadius { MidPoint, Rms };  // h_i: (r_{i-1} + r_i) / 2 or the RMS of the two
enum class Average { Mean, Median };      // how the sets' readings are combined

struct Options {
  ZoneRadius zoneRadius = ZoneRadius::MidPoint;
  Average average = Average::Mean;
};

struct ZoneRow {
  double h = 0, width = 0;
  double theoretical = 0;        // T_i, input units
  std::vector<double> readings;  // each set's
  double reading = 0;            // x_i, the mean or median
  double spread = 0;             // sample standard deviation of the sets' readings
  double error = 0;              // e_i = (T_i - T_1) - x_i
  double slope = 0;              // surface slope about the best parabola, waves per unit
  double height = 0;             // surface at the outer edge about the best parabola, waves
  bool outlier = false;          // spread > 3 x the median spread
};

struct SetFigures {
  std::string name;
  double bestParabolaSurfaceWaves = 0;  // P-V about its own best parabola
  double surfaceRmsWaves = 0;
  std::vector<double> profile;  // surface at r0..rN about its best parabola, waves
};

struct Report {
  TestInput input;
  Options options;
  double wavelength = 0;  // in the input's unit

  // The chord: H_N = 0. classicScreens tells whether the classic single-precision
  // reduction gave it (then oneOverN is exactly the screens' figure).
  double classicSurfaceWaves = 0;
  float classicOneOverN = 0;
  bool classicScreens = false;

  double bestParabolaShift = 0;  // c, input units
  double bestParabolaSurfaceWaves = 0;

  double rmsShift = 0;
  double rmsSurfaceWaves = 0;
  double strehl = 1;  // Marechal approximation

  std::optional<double> bestConic;  // none when the zones cannot tell it
  double bestConicRmsSurfaceWaves = 0;
  double bestConicSurfaceWaves = 0;  // P-V about its best parabola

  std::vector<double> radii;    // r0..rN
  std::vector<double> profile;  // surface at r0..rN about the best parabola, waves
  std::vector<ZoneRow> zones;
  std::vector<SetFigures> sets;
};

// Checks the input (InputError) and reduces it.
Report reduceReport(const TestInput& input, const Options& options = {});

}  // namespace cuchilla::report

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The double-precision reduction of cuchilla-report: the figure about the chord, about the
// best reference parabola, the RMS and the Strehl ratio, the best-fit conic, the per-zone
// table with its tolerance band, the figures of each reading set, the classic screens'
// figure where it applies, and the interval of every figure. The definitions are in
// docs/report.md.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "report/model/TestInput.h"

namespace cuchilla::report {

// h_i: (r_{i-1} + r_i) / 2, the RMS of the two, or the radius of the zone's balance
// (h^2 = 3/5 (b^5 - a^5) / (b^3 - a^3), the r^2-weighted mean of r^2 over the zone: where a
// wide zone's two windows of light balance)
enum class Average { Mean, Median };  // how the sets' readings are combined

struct Options {
  ZoneRadius zoneRadius = ZoneRadius::MidPoint;
  Average average = Average::Mean;
  double confidence = 0.9;  // of the intervals, above 0 and below 1
  // The reading sets left out, by their numbers in the input (1-based).
  std::vector<std::size_t> dropSets = {};
  // The standard uncertainty of one reading stated for the test (--reading-uncertainty), in
  // place of the input's: one value for every zone, or one per zone; none keeps the input's.
  std::vector<double> readingUncertainty = {};
  // With the balance radius: each zone's h given (one a zone, else unused), where the
  // paraxial form 3/5 (b^5 - a^5) / (b^3 - a^3) is not exact for the target's conic.
  // Empty: traced exactly for the test's target (exactBalanceRadii), as every reduction with
  // the balance radius takes them.
  std::vector<double> balanceRadii = {};
};

// A range a figure lies in at the report's confidence.
struct Interval {
  double lo = 0, hi = 0;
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
  std::optional<Interval> heightInterval;
  bool outlier = false;  // spread > 3 x the median spread
  // The tolerance band: the zone's reading about the band's focus, e_i + c, and the
  // half-width of the band at h_i (input units).
  double bandReading = 0;
  double tolerance = 0;
  bool inside = true;
};

struct SetFigures {
  std::string name;
  double bestParabolaSurfaceWaves = 0;  // P-V about its own best parabola
  double surfaceRmsWaves = 0;
  std::vector<double> profile;  // surface at r0..rN about its best parabola, waves
};

// The classic screens' own single-precision figure, for a test they could have reduced.
struct ClassicFigure {
  float surfaceWaves = 0;  // P-V about the chord, surface waves of 560 nm
  float oneOverN = 0;      // the 1/n the screens show
};

// Something the reduction took as given although it is doubtful: the last edge lies past
// the rim (within kRimAllowance).
struct Warning {
  std::string field;  // "edges[N]"
  double edge = 0, rim = 0;
};

// A reading set named by its number in the input (1-based) and its name.
struct NumberedSet {
  std::size_t number = 0;
  std::string name;
};

enum class UncertaintySource { Sets, Stated };  // the sets' scatter, reading_uncertainty

struct Uncertainty {
  UncertaintySource source = UncertaintySource::Sets;
  double confidence = 0.9;
  Interval chordSurfaceWaves, bestParabolaSurfaceWaves, rmsSurfaceWaves, strehl;
  std::optional<Interval> bestConic;
  // The figures at the readings' noise floor, whose interval is only an upper bound [0, hi]
  // (the Strehl ratio's then [lo, 1] with the RMS).
  bool chordBound = false, bestParabolaBound = false, rmsBound = false;
  // How many sets in all would bring the interval of the P-V about the best parabola
  // within +-10 % of it (0 when the P-V is 0 or at the noise floor), from the scatter so far.
  std::size_t setsForTenPercent = 0;
  std::vector<std::size_t> scatteredZones;  // 0-based, the widest scatter first (at most 3)
};

struct Report {
  TestInput input;  // its sets those the report used (options.dropSets left out)
  Options options;
  double wavelength = 0;  // in the input's unit
  std::vector<Warning> warnings;

  // The chord: the focus shift making the height at the last edge equal that at r0.
  double chordSurfaceWaves = 0;
  std::optional<ClassicFigure> classic;

  double bestParabolaShift = 0;  // c, input units
  double bestParabolaSurfaceWaves = 0;

  double rmsShift = 0;
  double rmsSurfaceWaves = 0;
  double strehl = 1;  // Marechal approximation

  std::optional<double> bestConic;  // none when the zones cannot tell it
  double bestConicRmsSurfaceWaves = 0;
  double bestConicSurfaceWaves = 0;  // P-V about its best parabola

  double bandShift = 0;   // the focus of the tolerance band, input units
  bool allInside = true;  // every zone within the band

  std::vector<double> radii;    // r0..rN
  std::vector<double> profile;  // surface at r0..rN about the best parabola, waves
  std::vector<ZoneRow> zones;
  std::vector<SetFigures> sets;
  std::vector<std::size_t> setNumbers;  // each set used, by its number in the input
  std::vector<NumberedSet> droppedSets;
  // A set whose readings lie far from the others: some zone is an outlier, leaving this set
  // out would flag none of those zones, and of the sets that would, leaving it out gives
  // the smallest P-V about the best parabola.
  std::optional<NumberedSet> farSet;
  std::optional<Uncertainty> uncertainty;  // none for one set without a reading uncertainty
};

// Each zone's balance radius for the target's conic, exactly: the h whose paraxial reading,
// -K k h^2 / 2R (k 1 for a moving source, 2 for a fixed one), is the knife position where
// the zone's two windows balance on the target surface (the exact trace). Empty where the
// paraxial reading is no measure of h (a sphere, or a reading of the other sign): there the
// paraxial balance radius serves.
std::vector<double> exactBalanceRadii(const TestInput& test);

// Checks the input and the sets to leave out (InputError) and reduces it.
Report reduceReport(const TestInput& input, const Options& options = {});

// The Strehl ratio of a surface RMS in waves (the Marechal approximation).
double strehlOfSurfaceRms(double surfaceRmsWaves);

}  // namespace cuchilla::report

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The per-zone working table of the Foucault reduction: 20 rows (zone 1..20) by 14
// single-precision columns (1..14), both counted from 1. Zone 1 is the central disc,
// zone i >= 2 the ring between the outer radii of zones i-1 and i. Only zones
// 1..zoneCount are read or written. Column 8 is never stored: wherever it is shown,
// the single value `correction` stands in its place.
#include <array>
#include <cassert>

namespace cuchilla {

enum ZoneColumn : int {
  OuterRadius = 1,          // mm, typed
  MeanRadius = 2,           // mm
  ZoneWidth = 3,            // mm
  TheoreticalReading = 4,   // mm: -b h^2 / (2R)
  TheoreticalRelative = 5,  // mm: minus that of zone 1
  ObservedReading = 6,      // mm, typed
  ObservedError = 7,        // mm
  CorrectionColumn = 8,     // never stored
  CorrectedError = 9,       // mm
  SlopeFactor = 10,         // wavelengths per mm of radius per mm of reading, times Y
  Slope = 11,               // wavelengths per mm of radius
  HeightStep = 12,          // wavelengths
  Height = 13,              // wavelengths, relative to the center
  PlotHeight = 14,          // graph units: Height + 80
};

class ZoneTable {
 public:
  static constexpr int kZones = 20;
  static constexpr int kColumns = 14;

  float& operator()(int zone, int column) {
    assert(zone >= 1 && zone <= kZones && column >= 1 && column <= kColumns);
    return cells_[zone - 1][column - 1];
  }
  float operator()(int zone, int column) const {
    assert(zone >= 1 && zone <= kZones && column >= 1 && column <= kColumns);
    return cells_[zone - 1][column - 1];
  }

 private:
  std::array<std::array<float, kColumns>, kZones> cells_{};
};

}  // namespace cuchilla

// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/TestRecord.h"

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>

#include "common/Single.h"
#include "common/Version.h"

namespace cuchilla {

namespace {

// JSON whose keys keep the order they are written in and whose numbers are single precision, so
// that dump() writes each value of the program in the fewest digits that read back as the same
// single.
using Json = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool,
                                  std::int64_t, std::uint64_t, float>;

struct ColumnName {
  ZoneColumn column;
  const char* name;
};

// The zone table's columns as the record names them; column 8 is the common correction.
constexpr ColumnName kColumns[] = {
    {OuterRadius, "outer_radius"},
    {MeanRadius, "mean_radius"},
    {ZoneWidth, "zone_width"},
    {TheoreticalReading, "theoretical_reading"},
    {TheoreticalRelative, "theoretical_relative"},
    {ObservedReading, "observed_reading"},
    {ObservedError, "observed_error"},
    {CorrectionColumn, "correction"},
    {CorrectedError, "corrected_error"},
    {SlopeFactor, "slope_factor"},
    {Slope, "slope"},
    {HeightStep, "height_step"},
    {Height, "height"},
    {PlotHeight, "plot_height"},
};

Json inputsOf(const FoucaultTest& test) {
  const int n = test.zoneCount();
  Json radii = Json::array();
  Json readings = Json::array();
  for (int zone = 1; zone <= n; ++zone) {
    radii.push_back(test.zones(zone, OuterRadius));
    readings.push_back(test.zones(zone, ObservedReading));
  }
  return Json{{"diameter", test.setup.diameter},
              {"focal_length", test.setup.focalLength},
              {"radius_of_curvature", test.setup.radiusOfCurvature},
              {"zone_count", n},
              {"conic", test.setup.conicConstant},
              {"outer_radii", std::move(radii)},
              {"readings", std::move(readings)},
              {"y_magnification", test.yMagnification}};
}

Json resultsOf(const FoucaultTest& test) {
  Json zones = Json::array();
  for (int zone = 1; zone <= test.zoneCount(); ++zone) {
    Json row = Json{{"zone", zone}};
    for (const ColumnName& column : kColumns) {
      row[column.name] =
          column.column == CorrectionColumn ? test.correction : test.zones(zone, column.column);
    }
    zones.push_back(std::move(row));
  }
  // The peak-to-valley height as the reduction takes it before dividing Y by it.
  const float peakToValley = toSingle(Extended{test.maxPlotHeight} - test.minPlotHeight);
  return Json{{"zones", std::move(zones)},
              {"correction", test.correction},
              {"peak_to_valley", peakToValley},
              {"lambda_fraction", test.lambdaFraction}};
}

}  // namespace

void TestRecord::add(const FoucaultTest& test) {
  const Json entry = {{"inputs", inputsOf(test)}, {"results", resultsOf(test)}};
  entries_.push_back(entry.dump());
}

std::string TestRecord::json() const {
  // The header's fields indented, then one entry a line as each was written when it was
  // added: a long evening's record is rewritten without taking its entries apart again.
  const Json header = {{"format", kFormat},
                       {"version", kFormatVersion},
                       {"program", std::string("cuchilla ") + kVersion},
                       {"journal", journalName_}};
  std::string text = "{\n";
  for (const auto& [key, value] : header.items()) {
    text += "  " + Json(key).dump() + ": " + value.dump() + ",\n";
  }
  text += "  \"entries\": [";
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    text += (i == 0 ? "\n    " : ",\n    ") + entries_[i];
  }
  text += entries_.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return text;
}

}  // namespace cuchilla

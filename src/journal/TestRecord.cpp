// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/TestRecord.h"

#include <array>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>

#include "common/Single.h"
#include "common/Version.h"

namespace cuchilla {

namespace {

// The record's JSON is written here as nlohmann's JSON writes an object whose keys keep the
// order they are written in and whose numbers are single precision: each value in the fewest
// digits that read back as the same single (the library's own routine, which its writer
// calls), a value that is not finite as null. The strings go through the library's writer
// of the page's one JSON type (the report's), so that the page carries one copy of it.
std::string jsonString(std::string_view text) {
  return nlohmann::json(text).dump();
}

std::string number(float value) {
  if (!std::isfinite(value)) return "null";
  std::array<char, 64> digits;
  char* end = nlohmann::detail::to_chars(digits.data(), digits.data() + digits.size(), value);
  return std::string(digits.data(), end);
}

std::string number(int value) {
  return std::to_string(value);
}

// A compact JSON object or array, its members written in turn.
class Compact {
 public:
  explicit Compact(char open) : text_(1, open), close_(open == '{' ? '}' : ']') {}
  Compact& member(std::string_view key, const std::string& value) {
    return element(jsonString(key) + ":" + value);
  }
  Compact& element(const std::string& value) {
    if (text_.size() > 1) text_ += ',';
    text_ += value;
    return *this;
  }
  std::string done() { return text_ + close_; }

 private:
  std::string text_;
  char close_;
};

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

std::string inputsOf(const FoucaultTest& test) {
  const int n = test.zoneCount();
  Compact radii('[');
  Compact readings('[');
  for (int zone = 1; zone <= n; ++zone) {
    radii.element(number(test.zones(zone, OuterRadius)));
    readings.element(number(test.zones(zone, ObservedReading)));
  }
  return Compact('{')
      .member("diameter", number(test.setup.diameter))
      .member("focal_length", number(test.setup.focalLength))
      .member("radius_of_curvature", number(test.setup.radiusOfCurvature))
      .member("zone_count", number(n))
      .member("conic", number(test.setup.conicConstant))
      .member("outer_radii", radii.done())
      .member("readings", readings.done())
      .member("y_magnification", number(test.yMagnification))
      .done();
}

std::string resultsOf(const FoucaultTest& test) {
  Compact zones('[');
  for (int zone = 1; zone <= test.zoneCount(); ++zone) {
    Compact row('{');
    row.member("zone", number(zone));
    for (const ColumnName& column : kColumns) {
      row.member(column.name,
                 number(column.column == CorrectionColumn ? test.correction
                                                          : test.zones(zone, column.column)));
    }
    zones.element(row.done());
  }
  // The peak-to-valley height as the reduction takes it before dividing Y by it.
  const float peakToValley = toSingle(Extended{test.maxPlotHeight} - test.minPlotHeight);
  return Compact('{')
      .member("zones", zones.done())
      .member("correction", number(test.correction))
      .member("peak_to_valley", number(peakToValley))
      .member("lambda_fraction", number(test.lambdaFraction))
      .done();
}

}  // namespace

void TestRecord::add(const FoucaultTest& test) {
  entries_.push_back(
      Compact('{').member("inputs", inputsOf(test)).member("results", resultsOf(test)).done());
}

std::string TestRecord::json() const {
  // The header's fields indented, then one entry a line as each was written when it was
  // added: a long evening's record is rewritten without taking its entries apart again.
  const std::pair<const char*, std::string> header[] = {
      {"format", jsonString(kFormat)},
      {"version", number(kFormatVersion)},
      {"program", jsonString(std::string("cuchilla ") + kVersion)},
      {"journal", jsonString(journalName_)}};
  std::string text = "{\n";
  for (const auto& [key, value] : header) text += "  " + jsonString(key) + ": " + value + ",\n";
  text += "  \"entries\": [";
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    text += (i == 0 ? "\n    " : ",\n    ") + entries_[i];
  }
  text += entries_.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return text;
}

}  // namespace cuchilla

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The outputs of `cuchilla-report photos`: the readings found in the pictures as text or as
// JSON (format "cuchilla-photos", version 1, the report of those readings inside), and the
// test written again as a TOML file with those readings as its one set (--write-test).
#include <ostream>
#include <string>
#include <vector>

#include "report/model/ReportReduction.h"

namespace cuchilla::report {

// What the pictures gave, in the test's units: the mirror's disc in the pictures (pixels)
// and each zone's reading with its standard uncertainty and the files of the pictures used.
struct PhotoReadings {
  struct Zone {
    int zone = 0;  // 1-based
    double reading = 0, uncertainty = 0;
    std::vector<std::string> picturesUsed;
  };
  double discX = 0, discY = 0, discRadius = 0;
  // The disc's radius across the tilt's axis, and the camera's tilt that foreshortens it
  // (degrees, about an axis at tiltAxisDegrees), said in the text when tiltSaid.
  double minorRadius = 0, tiltDegrees = 0, tiltAxisDegrees = 0;
  bool tiltSaid = false;
  // The tone curve found from the pictures (when asked for): "linear", "srgb", "gamma"
  // (of exponent `parameter`) or "s-curve" (the sRGB curve under a logistic contrast of
  // slope `parameter`), and the pairs' sums' relative departure from flat under it.
  struct Tone {
    bool found = false;
    std::string curve;
    double parameter = 0, misfit = 0;
  } tone;
  // A ghost reflection found in the reference and taken out: its share of the light and
  // its offset (pixels).
  struct Ghost {
    bool found = false;
    double share = 0, x = 0, y = 0;
  } ghost;
  std::vector<Zone> zones;
  // Every picture with the knife in, in the order listed: whether the fits used it, and
  // why its checks flagged it (empty when they did not).
  struct Picture {
    std::string file;
    bool used = true;
    std::string reason;
  };
  std::vector<Picture> pictures;
};

// The readings, then the report of the test with them as its set.
void writePhotosText(const PhotoReadings& found, const Report& report, std::ostream& out);
void writePhotosJson(const PhotoReadings& found, const Report& report, std::ostream& out);

// `test` as a TOML test that `cuchilla-report` reads back, `readings` its one set ("pictures"),
// with the test's reading uncertainty where it has one.
std::string tomlTest(const TestInput& test, const std::vector<double>& readings);

}  // namespace cuchilla::report

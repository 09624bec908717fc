// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pictures of a test for `cuchilla-report photos`: the test as in a report file (its
// reading sets optional), then the disc (optional) and the pictures, each a file with the
// knife's position or marked as the reference with the knife withdrawn, and the knife's
// orientation (a reference for each orientation, or one for all).
#include <optional>
#include <string>
#include <vector>

#include "report/model/TestInput.h"

namespace cuchilla::report {

struct PictureEntry {
  std::string file;  // as written, relative to the pictures file's folder
  std::string path;  // to open
  bool reference = false;
  double position = 0;
  double knife = 0;     // the knife edge's orientation: 0 vertical, 90 horizontal (degrees)
  double rotation = 0;  // the mirror turned on its stand, degrees anticlockwise
};

struct DiscEntry {
  double x = 0, y = 0, radius = 0;  // pixels from the top-left corner
};

struct PicturesFile {
  TestInput test;
  std::optional<DiscEntry> disc;
  // The pictures' tone curve: "linear", "srgb" or "gamma G" (G from 1 to 4); empty: by
  // the pictures' kind.
  std::string tone;  // or "auto": found from the pictures
  // The standard uncertainty of the knife positions as typed (0: taken as exact).
  double positionUncertainty = 0;
  std::vector<PictureEntry> pictures;
};

// Throws InputError like the report's reader, naming the field (pictures[3].position).
PicturesFile readPicturesFile(const std::string& path);

}  // namespace cuchilla::report

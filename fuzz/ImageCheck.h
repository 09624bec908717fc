// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the picture readers must do with any bytes: read a picture (PNG or JPEG, grey or
// colour, turned upright by its EXIF orientation) or refuse it with an ImageError naming
// the file and a problem; never fail otherwise. The first byte chooses grey (odd) or the
// picture's own colours; the rest is the file. A picture read is of its stated size (within
// the megapixel limit), grey when asked, its 16-bit samples (if any) the 8-bit ones before
// scaling; a small one turns upright and back to itself, and survives a PNG round trip.
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "images/Images.h"

namespace cuchilla::fuzz {

inline std::string checkImage(std::string_view input) {
  if (input.empty()) return "";
  const bool grey = (static_cast<unsigned char>(input[0]) & 1) != 0;
  const std::vector<std::uint8_t> file(input.begin() + 1, input.end());
  analysis::Raster r;
  try {
    r = images::decodeImage(file, "fuzz", grey);
  } catch (const images::ImageError& error) {
    if (error.file() != "fuzz") return "a refusal naming another file: " + error.file();
    if (!error.problem() || !*error.problem()) return "a refusal without a problem";
    return "";
  } catch (const std::exception& error) {
    return std::string("reading threw ") + error.what();
  }
  const std::size_t pixels = std::size_t(r.width) * std::size_t(r.height);
  if (r.width <= 0 || r.height <= 0 || pixels > images::kMaxPixels) return "a picture of no size";
  if (r.channels != 1 && (grey || r.channels != 3)) return "a picture of the wrong channels";
  if (r.samples.size() != pixels * r.channels) return "samples of the wrong count";
  if (!r.wide.empty()) {
    if (r.wide.size() != r.samples.size()) return "16-bit samples of the wrong count";
    for (std::size_t i = 0; i < r.samples.size(); ++i) {
      if (r.samples[i] != (r.wide[i] + 128) / 257) return "8-bit samples not those of 16 bits";
    }
  }
  if (pixels > 1 << 16) return "";
  // Turned a quarter each way, and mirrored twice, the picture is itself again.
  for (const auto& [there, back] : {std::pair{6, 8}, std::pair{2, 2}, std::pair{5, 5}}) {
    const analysis::Raster again = images::orient(images::orient(r, there), back);
    if (again.width != r.width || again.samples != r.samples || again.wide != r.wide)
      return "orientation " + std::to_string(there) + " not undone by " + std::to_string(back);
  }
  try {
    const analysis::Raster copy = images::decodeImage(images::encodePng(r), "copy", grey);
    if (copy.samples != r.samples) return "a PNG round trip changed the picture";
  } catch (const std::exception& error) {
    return std::string("the PNG round trip threw ") + error.what();
  }
  return "";
}

}  // namespace cuchilla::fuzz

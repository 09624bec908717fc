// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tone curve the pictures of a pictures file are read through, by `photos` and `map`.
#include <filesystem>
#include <string>

#include "analysis/Analysis.h"
#include "report/readers/PicturesFile.h"

namespace cuchilla::report {

// The pictures' tone curve: the pictures file's `tone`, else sRGB for a JPEG (a camera's
// colour space) and the grey levels as the light for a PNG. "auto" gives sRGB, the first
// guess of the curve found from the pictures.
inline analysis::ToneCurve toneOf(const PicturesFile& input, const std::string& file) {
  using Curve = analysis::Tone;
  if (input.tone == "linear") return {Curve::Linear};
  if (input.tone == "srgb" || input.tone == "auto") return {Curve::Srgb};
  if (input.tone.rfind("gamma ", 0) == 0) return {Curve::Gamma, std::stod(input.tone.substr(6))};
  const std::string extension = std::filesystem::path(file).extension().string();
  const bool jpeg =
      extension == ".jpg" || extension == ".jpeg" || extension == ".JPG" || extension == ".JPEG";
  return {jpeg ? Curve::Srgb : Curve::Linear};
}

}  // namespace cuchilla::report

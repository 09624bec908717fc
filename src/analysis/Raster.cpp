// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/Raster.h"

namespace cuchilla::analysis {

Raster toGrey(const Raster& raster) {
  if (raster.channels == 1) return raster;
  return toGrey(raster.samples.data(), raster.width, raster.height, raster.channels);
}

Raster toGrey(const std::uint8_t* in, int width, int height, int c) {
  Raster grey(width, height, 1);
  const std::size_t count = std::size_t(width) * height;
  for (std::size_t i = 0; i < count; ++i, in += c) {
    grey.samples[i] = static_cast<std::uint8_t>((in[0] + in[1] + in[2] + 1) / 3);
  }
  return grey;
}

}  // namespace cuchilla::analysis

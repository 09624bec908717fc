// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/Raster.h"

namespace cuchilla::analysis {

Raster toGrey(const Raster& raster) {
  if (raster.channels == 1) return raster;
  Raster grey = toGrey(raster.samples.data(), raster.width, raster.height, raster.channels);
  // The 16-bit samples, where the picture has them, the same way.
  if (!raster.wide.empty()) {
    const std::size_t count = std::size_t(raster.width) * raster.height;
    const int c = raster.channels;
    grey.wide.resize(count);
    const std::uint16_t* wide = raster.wide.data();
    for (std::size_t i = 0; i < count; ++i, wide += c) {
      grey.wide[i] = static_cast<std::uint16_t>((wide[0] + wide[1] + wide[2] + 1) / 3);
    }
  }
  return grey;
}

Raster toGrey(const std::uint8_t* in, int width, int height, int c) {
  Raster grey(width, height, 1);
  greyInto(in, std::size_t(width) * height, c, grey.samples.data());
  return grey;
}

void greyInto(const std::uint8_t* in, std::size_t count, int c, std::uint8_t* grey) {
  for (std::size_t i = 0; i < count; ++i, in += c) {
    grey[i] = static_cast<std::uint8_t>((in[0] + in[1] + in[2] + 1) / 3);
  }
}

}  // namespace cuchilla::analysis

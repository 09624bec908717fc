// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/Raster.h"

namespace cuchilla::analysis {

Raster toGrey(const Raster& raster) {
  if (raster.channels == 1) return raster;
  Raster grey(raster.width, raster.height, 1);
  const std::size_t count = std::size_t(raster.width) * raster.height;
  const std::uint8_t* in = raster.samples.data();
  const int c = raster.channels;
  for (std::size_t i = 0; i < count; ++i, in += c) {
    grey.samples[i] = static_cast<std::uint8_t>((in[0] + in[1] + in[2] + 1) / 3);
  }
  if (!raster.wide.empty()) {
    grey.wide.resize(count);
    const std::uint16_t* wide = raster.wide.data();
    for (std::size_t i = 0; i < count; ++i, wide += c) {
      grey.wide[i] = static_cast<std::uint16_t>((wide[0] + wide[1] + wide[2] + 1) / 3);
    }
  }
  return grey;
}

}  // namespace cuchilla::analysis

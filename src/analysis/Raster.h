// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A picture as the analysis takes it: 8-bit samples, grey (1 channel) or colour (3, RGB),
// rows top to bottom without padding, and for a picture of 16 bits the same in 16 bits.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace cuchilla::analysis {

struct Raster {
  int width = 0, height = 0;
  int channels = 1;  // 1 grey, 3 RGB
  std::vector<std::uint8_t> samples;
  // The same samples in 16 bits, as the file stores them, for a picture that has them (a
  // 16-bit PNG; `samples` are then these scaled to 255); empty otherwise.
  std::vector<std::uint16_t> wide;

  Raster() = default;
  Raster(int w, int h, int c) : width(w), height(h), channels(c), samples(std::size_t(w) * h * c) {}
  std::uint8_t* row(int y) { return samples.data() + std::size_t(y) * width * channels; }
  const std::uint8_t* row(int y) const {
    return samples.data() + std::size_t(y) * width * channels;
  }
};

// The grey picture of a colour one (the mean of the channels, and of the 16-bit ones when
// the picture has them); a grey picture is returned as it is.
Raster toGrey(const Raster& raster);
// The grey picture of width x height pixels of `channels` (3: RGB, 4: RGBA) 8-bit samples each,
// the mean of the first three (as toGrey makes it).
Raster toGrey(const std::uint8_t* pixels, int width, int height, int channels);
// The same grey of `count` pixels written to `grey` (count samples), without a raster of
// its own: a picture greyed a strip at a time into its whole.
void greyInto(const std::uint8_t* pixels, std::size_t count, int channels, std::uint8_t* grey);

}  // namespace cuchilla::analysis

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Saved screens read back by the tests, through libpng (linked to the tests alone: the
// program opens libpng when it saves its first screen).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace cuchilla {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes per pixel, row after row

  // The red, green and blue bytes of pixel (x, y).
  const std::uint8_t* at(int x, int y) const {
    return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
  }
};

// Reads any PNG and converts it to 8-bit RGB. Throws std::runtime_error naming the path when
// the file is missing or not a PNG.
RgbImage readPng(const std::filesystem::path& path);

}  // namespace cuchilla

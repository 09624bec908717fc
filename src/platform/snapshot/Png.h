// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// 8-bit RGB PNG files: the headless device writes the screen with writePng; tests read
// saved screens back with readPng.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/snapshot/ZlibStream.h"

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

// Fills row with the 3 * width bytes (red, green, blue) of pixel row y; must not throw.
using PngRowSource = std::function<void(int y, std::uint8_t* row)>;

// The bytes of an 8-bit RGB PNG file of width x height pixels, asking rowAt for the rows in
// order and compressing them a few at a time as they come, so that no whole picture is
// held. Encoded for speed: no row filter, the image data compressed by deflater
// (ZlibStream.h) into one IDAT chunk; any PNG reader reads the same pixels. std::bad_alloc
// when memory runs out.
std::string encodePng(int width, int height, const PngRowSource& rowAt,
                      Deflater deflater = Deflater::Fastest);

// Writes that PNG, replacing an earlier file at path only once the new one is whole
// (replaceFile). Throws WriteError naming the path and the reason when the file cannot be
// written.
void writePng(const std::filesystem::path& path, int width, int height, const PngRowSource& rowAt);
// The same from rgb, width x height pixels of 3 bytes each, row after row.
void writePng(const std::filesystem::path& path, int width, int height, const std::uint8_t* rgb);

// Reads any PNG and converts it to 8-bit RGB. Throws std::runtime_error naming the path when
// the file is missing or not a PNG.
RgbImage readPng(const std::filesystem::path& path);

}  // namespace cuchilla

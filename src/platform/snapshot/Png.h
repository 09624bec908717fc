#pragma once
// 8-bit RGB PNG files: the headless device writes the screen with writePng; tests read
// saved screens back with readPng.
#include <cstdint>
#include <filesystem>
#include <string>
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

// The bytes of an 8-bit RGB PNG file of rgb (width x height pixels, 3 bytes each).
// std::bad_alloc when memory runs out.
std::string encodePng(int width, int height, const std::uint8_t* rgb);

// Writes rgb as an 8-bit RGB PNG file, replacing an earlier file at path only once the new
// one is whole (replaceFile). Throws WriteError naming the path and the reason when the
// file cannot be written.
void writePng(const std::filesystem::path& path, int width, int height, const std::uint8_t* rgb);

// Reads any PNG and converts it to 8-bit RGB. Throws std::runtime_error naming the path when
// the file is missing or not a PNG.
RgbImage readPng(const std::filesystem::path& path);

}  // namespace cuchilla

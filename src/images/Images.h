// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pictures in and out of files: PNG through libpng, JPEG through libjpeg-turbo, the
// camera's EXIF orientation turned into the picture's own (an upright raster). A file that
// cannot be read throws ImageError with its name and what is wrong.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/Raster.h"

namespace cuchilla::images {

using analysis::Raster;

// What is wrong with a picture: its file, a fixed English text that a program translates
// (cuchilla-report's catalog has each of them), and what the decoding library said, if
// anything.
class ImageError : public std::runtime_error {
 public:
  ImageError(std::string file, const char* problem, std::string detail = "");
  const std::string& file() const { return file_; }
  const char* problem() const { return problem_; }
  const std::string& detail() const { return detail_; }

 private:
  std::string file_;
  const char* problem_;
  std::string detail_;
};

// The picture in `bytes` (PNG or JPEG, told by their signatures), grey or RGB as stored,
// or grey whatever it is stored as when `grey` (a JPEG's luminance as it is, a third of
// the memory and less work); `name` is for messages. Larger than 24 megapixels is refused.
// A 16-bit PNG's samples are read as they are stored, into the raster's `wide` samples too.
// What the library warns of (libpng's "tEXt: CRC error") is added to `warnings`, if given.
Raster decodeImage(const std::vector<std::uint8_t>& bytes, const std::string& name,
                   bool grey = false, std::vector<std::string>* warnings = nullptr);
// The picture in the file at path, read as every input file is (common/InputFile: a
// regular file only, opened without blocking, at most kMaxImageFileBytes).
Raster readImage(const std::string& path, bool grey = false,
                 std::vector<std::string>* warnings = nullptr);
inline constexpr std::size_t kMaxImageFileBytes = std::size_t(256) << 20;

// EXIF orientation 1..8 applied: the raster turned and mirrored upright.
Raster orient(const Raster& raster, int orientation);

std::vector<std::uint8_t> encodePng(const Raster& raster);
std::vector<std::uint8_t> encodeJpeg(const Raster& raster, int quality);
// The bytes of the file at path: a JPEG for FILE.jpg / FILE.jpeg, else a PNG. The caller
// writes them (whole, through a temporary file renamed into place).
std::vector<std::uint8_t> encodeImageFor(const Raster& raster, const std::string& path,
                                         int jpegQuality = 90);

inline constexpr std::size_t kMaxPixels = 24'000'000;

}  // namespace cuchilla::images

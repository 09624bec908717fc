// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// 8-bit RGB PNG files: the headless device and the window's Print Screen write the screen
// with writePng. libpng and the compressor are opened at the first picture (Libraries.h).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/snapshot/ZlibStream.h"

namespace cuchilla {

// Fills row with the 3 * width bytes (red, green, blue) of pixel row y; must not throw.
using PngRowSource = std::function<void(int y, std::uint8_t* row)>;

// The bytes of an 8-bit RGB PNG file of width x height pixels, asking rowAt for the rows in
// order and compressing them a few at a time as they come, so that no whole picture is
// held. Encoded for speed: no row filter, the image data compressed by deflater
// (ZlibStream.h) into one IDAT chunk; any PNG reader reads the same pixels. std::bad_alloc when
// memory runs out, LibraryMissing (Libraries.h) when libpng or the compressor cannot be loaded.
std::string encodePng(int width, int height, const PngRowSource& rowAt,
                      Deflater deflater = Deflater::Fastest);

// Writes that PNG, replacing an earlier file at path only once the new one is whole
// (replaceFile). Throws WriteError naming the path and the reason when the file cannot be
// written, a library it needs missing included.
void writePng(const std::filesystem::path& path, int width, int height, const PngRowSource& rowAt);
// The same from rgb, width x height pixels of 3 bytes each, row after row.
void writePng(const std::filesystem::path& path, int width, int height, const std::uint8_t* rgb);

}  // namespace cuchilla

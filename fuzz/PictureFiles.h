// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Picture files of the kinds the readers must take that the program's own encoders do not
// write: PNGs of 16 bits (any colour type, interlaced or not), JPEGs of printing inks, EXIF
// orientations. For the image fuzz target's seeds (make-image-corpus.cpp) and the tests.
#include <jpeglib.h>
#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace cuchilla::fuzz {

// A PNG of 16 bits as libpng's own reader writes it (rows big-endian), of any colour type,
// interlaced or not.
inline std::vector<std::uint8_t> png16(int width, int height, int colourType, bool interlaced,
                                       const std::vector<std::uint16_t>& samples) {
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* v = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
        v->insert(v->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, width, height, 16, colourType,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  if (std::endian::native == std::endian::little) png_set_swap(png);
  const std::size_t rowLength = samples.size() / height;
  std::vector<png_bytep> rows;
  std::vector<std::uint16_t> copy = samples;
  for (int y = 0; y < height; ++y)
    rows.push_back(reinterpret_cast<png_bytep>(copy.data() + rowLength * y));
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A JPEG of printing inks (CMYK, or YCCK), as Adobe's programs write them: the inks stored
// inverted (255 for none).
inline std::vector<std::uint8_t> inkedJpeg(J_COLOR_SPACE space, const std::uint8_t stored[4]) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = 16;
  info.image_height = 8;
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&info);
  jpeg_set_colorspace(&info, space);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<std::uint8_t> row;
  for (int x = 0; x < 16; ++x) row.insert(row.end(), stored, stored + 4);
  while (info.next_scanline < info.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&info, &r, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<std::uint8_t> bytes(buffer, buffer + size);
  std::free(buffer);
  return bytes;
}

// A JPEG or PNG with an EXIF block holding only the orientation (1 to 8): an APP1 block
// after a JPEG's start, an eXIf chunk after a PNG's header.
inline std::vector<std::uint8_t> withOrientation(std::vector<std::uint8_t> file,
                                                 std::uint8_t orientation) {
  const std::vector<std::uint8_t> tiff = {
      'I',         'I',  42, 0, 8, 0, 0, 0,   // little-endian TIFF, the first IFD at 8
      1,           0,                         // one entry:
      0x12,        0x01, 3,  0, 1, 0, 0, 0,   // Orientation, SHORT, one value
      orientation, 0,    0,  0, 0, 0, 0, 0};  // its value; no next IFD
  if (file.size() > 2 && file[0] == 0xff) {
    std::vector<std::uint8_t> app1 = {
        0xff, 0xe1, 0, static_cast<std::uint8_t>(tiff.size() + 8), 'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    file.insert(file.begin() + 2, app1.begin(), app1.end());
    return file;
  }
  std::vector<std::uint8_t> chunk = {0,   0,   0,   static_cast<std::uint8_t>(tiff.size()),
                                     'e', 'X', 'I', 'f'};
  chunk.insert(chunk.end(), tiff.begin(), tiff.end());
  std::uint32_t crc = 0xffffffffu;
  for (std::size_t i = 4; i < chunk.size(); ++i) {
    crc ^= chunk[i];
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xedb88320u : crc >> 1;
  }
  crc ^= 0xffffffffu;
  for (int k = 3; k >= 0; --k) chunk.push_back(static_cast<std::uint8_t>(crc >> (8 * k)));
  file.insert(file.begin() + 33, chunk.begin(), chunk.end());  // after the signature and IHDR
  return file;
}

}  // namespace cuchilla::fuzz

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/snapshot/Png.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/WholeFile.h"
#include "platform/snapshot/Libraries.h"
#include "platform/snapshot/ZlibStream.h"

namespace cuchilla {

namespace {

// libpng reports a fault by calling this and never returns from it: control goes back to
// the setjmp of the encoding.
struct EncodeState {
  std::jmp_buf jump;
  std::string* bytes;
};

[[noreturn]] void onPngError(png_structp png, png_const_charp) {
  auto* state = static_cast<EncodeState*>(pngLibrary().getErrorPtr(png));
  std::longjmp(state->jump, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* state = static_cast<EncodeState*>(pngLibrary().getIoPtr(png));
  state->bytes->append(reinterpret_cast<const char*>(data), length);
}

void flushNothing(png_structp) {}

// The file around the compressed image data, written by libpng: the signature, the header
// (8-bit RGB, no interlace), the data as one IDAT chunk and the end. Kept free of objects
// with destructors, which a longjmp out of libpng would skip. False on a fault (only
// memory can run out: the header is well formed and the bytes go to memory).
bool frame(const PngFunctions& png, int width, int height, const std::string& imageData,
           EncodeState& state) {
  png_structp write =
      png.createWriteStruct(PNG_LIBPNG_VER_STRING, &state, onPngError, onPngWarning);
  if (!write) return false;
  png_infop info = png.createInfoStruct(write);
  if (!info || setjmp(state.jump)) {
    png.destroyWriteStruct(&write, &info);
    return false;
  }
  png.setWriteFn(write, &state, appendBytes, flushNothing);
  png.setIHDR(write, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
              PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
              PNG_FILTER_TYPE_DEFAULT);
  png.writeInfo(write, info);
  png.writeChunk(write, reinterpret_cast<png_const_bytep>("IDAT"),
                 reinterpret_cast<png_const_bytep>(imageData.data()), imageData.size());
  png.writeChunk(write, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
  png.destroyWriteStruct(&write, &info);
  return true;
}

// Rows go to the compressor this many at a time: fewer calls, and a strip small enough to
// stay in the cache. (igzip copies each strip into a buffer of its own: its one-call form,
// which reads them in place, was slower in bench_pictures on strips of 32 to 480 rows, its
// blocks ending with each strip.)
constexpr int kStripRows = 8;

}  // namespace

std::string encodePng(int width, int height, const PngRowSource& rowAt, Deflater deflater) {
  const PngFunctions& png = pngLibrary();
  // The image data: every row its filter type, 0 (none: the screen's long runs of one
  // color compress well as they are, and trying filters cost most of a snapshot), then
  // its pixels.
  const std::size_t rowBytes = 1 + static_cast<std::size_t>(width) * 3;
  std::vector<std::uint8_t> strip(rowBytes * kStripRows);
  ZlibStream imageData(deflater);
  for (int y = 0; y < height;) {
    std::uint8_t* row = strip.data();
    const int rows = std::min(kStripRows, height - y);
    for (int i = 0; i < rows; ++i, ++y, row += rowBytes) {
      row[0] = 0;
      rowAt(y, row + 1);
    }
    imageData.add(strip.data(), rowBytes * static_cast<std::size_t>(rows));
  }
  const std::string compressed = imageData.finish();

  std::string bytes;
  bytes.reserve(compressed.size() + 64);
  EncodeState state;
  state.bytes = &bytes;
  if (!frame(png, width, height, compressed, state)) throw std::bad_alloc();
  return bytes;
}

void writePng(const std::filesystem::path& path, int width, int height, const PngRowSource& rowAt) {
  std::string bytes;
  try {
    bytes = encodePng(width, height, rowAt);
  } catch (const LibraryMissing& missing) {
    throw WriteError(path.string(), std::string(missing.what()));
  }
  replaceFile(path, bytes);
}

void writePng(const std::filesystem::path& path, int width, int height, const std::uint8_t* rgb) {
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  writePng(path, width, height, [rgb, rowBytes](int y, std::uint8_t* row) {
    std::memcpy(row, rgb + static_cast<std::size_t>(y) * rowBytes, rowBytes);
  });
}

}  // namespace cuchilla

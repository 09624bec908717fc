#include "platform/snapshot/Png.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/WholeFile.h"

namespace cuchilla {

namespace {

// libpng reports a fault by calling this and never returns from it: control goes back to
// the setjmp of the encoding.
struct EncodeState {
  std::jmp_buf jump;
  std::string* bytes;
};

[[noreturn]] void onPngError(png_structp png, png_const_charp) {
  auto* state = static_cast<EncodeState*>(png_get_error_ptr(png));
  std::longjmp(state->jump, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* state = static_cast<EncodeState*>(png_get_io_ptr(png));
  state->bytes->append(reinterpret_cast<const char*>(data), length);
}

void flushNothing(png_structp) {}

// The libpng part of encodePng, kept free of objects with destructors, which a longjmp out
// of libpng would skip. False on a fault (only memory can run out: the image is well
// formed and its bytes go to memory).
bool encode(int width, int height, const PngRowSource& rowAt, std::uint8_t* row,
            EncodeState& state) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, onPngError, onPngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(state.jump)) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &state, appendBytes, flushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Trying every filter on every row and compressing hard cost most of a snapshot; the
  // screen's long runs of one color compress well without either.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 1);
  // A small hash table: less to clear and to slide every 32 KB of input, and a smaller
  // state to allocate, for files of about the same size.
  png_set_compression_mem_level(png, 4);
  png_set_compression_buffer_size(png, 1 << 16);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    rowAt(y, row);
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::string encodePng(int width, int height, const PngRowSource& rowAt) {
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
  std::string bytes;
  bytes.reserve(64 * 1024);  // a screen's file is a few kilobytes
  EncodeState state;
  state.bytes = &bytes;
  if (!encode(width, height, rowAt, row.data(), state)) throw std::bad_alloc();
  return bytes;
}

void writePng(const std::filesystem::path& path, int width, int height, const PngRowSource& rowAt) {
  replaceFile(path, encodePng(width, height, rowAt));
}

void writePng(const std::filesystem::path& path, int width, int height, const std::uint8_t* rgb) {
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  writePng(path, width, height, [rgb, rowBytes](int y, std::uint8_t* row) {
    std::memcpy(row, rgb + static_cast<std::size_t>(y) * rowBytes, rowBytes);
  });
}

RgbImage readPng(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    const std::string message = image.message;
    png_image_free(&image);
    throw std::runtime_error("cannot read " + path.string() + ": " + message);
  }
  image.format = PNG_FORMAT_RGB;
  RgbImage result;
  result.width = static_cast<int>(image.width);
  result.height = static_cast<int>(image.height);
  result.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, result.rgb.data(), 0, nullptr)) {
    const std::string message = image.message;
    png_image_free(&image);
    throw std::runtime_error("cannot read " + path.string() + ": " + message);
  }
  return result;
}

}  // namespace cuchilla

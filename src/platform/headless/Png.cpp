#include "platform/headless/Png.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace cuchilla {

namespace {

// libpng reports a fault by calling this and never returns from it: the message is kept
// and control goes back to the setjmp of the write.
struct WriteState {
  std::jmp_buf jump;
  char message[160] = "";
};

[[noreturn]] void onPngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<WriteState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message);
  std::longjmp(state->jump, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// The libpng part of writePng, kept free of objects with destructors, which a longjmp out
// of libpng would skip. Returns false with state.message set on a fault.
bool encode(std::FILE* file, int width, int height, const PngRowSource& rowAt, std::uint8_t* row,
            WriteState& state) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, onPngError, onPngWarning);
  if (!png) {
    std::snprintf(state.message, sizeof state.message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(state.jump)) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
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

void writePng(const std::filesystem::path& path, int width, int height, const PngRowSource& rowAt) {
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
  }
  WriteState state;
  bool ok = encode(file, width, height, rowAt, row.data(), state);
  if (ok && std::ferror(file)) {
    ok = false;
    std::snprintf(state.message, sizeof state.message, "%s", std::strerror(errno));
  }
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    std::snprintf(state.message, sizeof state.message, "%s", std::strerror(errno));
  }
  if (!ok) throw std::runtime_error("cannot write " + path.string() + ": " + state.message);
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

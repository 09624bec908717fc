#include "platform/snapshot/Png.h"

#include <png.h>

#include <new>
#include <stdexcept>
#include <string>

#include "platform/WholeFile.h"

namespace cuchilla {

std::string encodePng(int width, int height, const std::uint8_t* rgb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // Room for a screen's file (a few kilobytes); a larger image is encoded again into the
  // room it turned out to need.
  std::string bytes(64 * 1024, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    png_alloc_size_t size = bytes.size();
    const int ok =
        png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb, width * 3, nullptr);
    if (ok) {
      png_image_free(&image);
      bytes.resize(size);
      return bytes;
    }
    if (size <= bytes.size()) break;  // not for want of room
    bytes.assign(size, '\0');
  }
  png_image_free(&image);
  // The image is well formed and the room is enough: only memory can have run out.
  throw std::bad_alloc();
}

void writePng(const std::filesystem::path& path, int width, int height, const std::uint8_t* rgb) {
  replaceFile(path, encodePng(width, height, rgb));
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

// SPDX-License-Identifier: GPL-3.0-or-later
#include "images/Images.h"

#include <jpeglib.h>
// After jpeglib.h: the codes of libjpeg's messages.
#include <jerror.h>
#include <libexif/exif-data.h>
#include <png.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "common/InputFile.h"

namespace cuchilla::images {

ImageError::ImageError(std::string file, const char* problem, std::string detail)
    : std::runtime_error(file + ": " + problem + (detail.empty() ? "" : " (" + detail + ")")),
      file_(std::move(file)),
      problem_(problem),
      detail_(std::move(detail)) {}

namespace {

void checkSize(std::size_t width, std::size_t height, const std::string& name) {
  if (width == 0 || height == 0) throw ImageError(name, "the picture is empty");
  if (width * height > kMaxPixels) {
    throw ImageError(name, "the picture is larger than 24 megapixels");
  }
}

// The orientation tag of an EXIF block ("Exif\0\0" and a TIFF header); 1 when absent.
int exifOrientation(const unsigned char* data, std::size_t size) {
  ExifData* exif = exif_data_new_from_data(data, static_cast<unsigned int>(size));
  if (!exif) return 1;
  int orientation = 1;
  if (ExifEntry* entry = exif_data_get_entry(exif, EXIF_TAG_ORIENTATION)) {
    if (entry->format == EXIF_FORMAT_SHORT && entry->components == 1) {
      orientation = exif_get_short(entry->data, exif_data_get_byte_order(exif));
    }
  }
  exif_data_unref(exif);
  return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool damaged = false;  // a warning of data cut short or corrupt, not an error
};

void jpegFail(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  info->err->format_message(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// libjpeg warns, and goes on with grey blocks, where the data run out or are corrupt: such a
// picture is refused, as an analysis of made-up blocks would read wrong without a word.
// Other warnings (an unknown JFIF version, a stray byte before a marker that some cameras
// write, with every block read) are not printed.
void jpegWarn(j_common_ptr info, int level) {
  if (level != -1) return;  // trace messages
  switch (info->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE: {
      auto* errors = reinterpret_cast<JpegErrors*>(info->err);
      errors->damaged = true;
      jpegFail(info);
      break;
    }
    default:
      break;
  }
}

// A row of CMYK samples as RGB. Adobe's JPEGs (the usual CMYK and YCCK ones) store the inks
// inverted: 255 is no ink.
void cmykToRgb(const JSAMPLE* in, std::uint8_t* out, JDIMENSION width, bool inverted) {
  for (JDIMENSION x = 0; x < width; ++x, in += 4, out += 3) {
    const int k = inverted ? in[3] : 255 - in[3];
    for (int c = 0; c < 3; ++c) {
      const int v = inverted ? in[c] : 255 - in[c];
      out[c] = static_cast<std::uint8_t>((v * k + 127) / 255);
    }
  }
}

Raster decodeJpeg(const std::vector<std::uint8_t>& bytes, const std::string& name, bool grey) {
  jpeg_decompress_struct info{};
  JpegErrors errors{};
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jpegFail;
  errors.manager.emit_message = jpegWarn;
  Raster raster;
  std::vector<JSAMPLE> inks;  // a row of a CMYK picture
  volatile int orientation = 1;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    throw ImageError(
        name,
        errors.damaged ? "the JPEG picture is cut short or damaged" : "the JPEG picture is damaged",
        errors.message);
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_save_markers(&info, JPEG_APP0 + 1, 0xffff);
  jpeg_read_header(&info, TRUE);
  for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next) {
    if (m->marker == JPEG_APP0 + 1 && m->data_length > 6 &&
        std::memcmp(m->data, "Exif\0\0", 6) == 0) {
      orientation = exifOrientation(m->data, m->data_length);
    }
  }
  // Grey straight from the luminance when the picture is grey; colour as RGB; the inks of a
  // CMYK or YCCK picture as CMYK, turned into RGB here (libjpeg converts them to nothing
  // else), and its grey from that.
  const bool inked = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = inked                              ? JCS_CMYK
                         : grey || info.num_components == 1 ? JCS_GRAYSCALE
                                                            : JCS_RGB;
  jpeg_calc_output_dimensions(&info);
  try {
    checkSize(info.output_width, info.output_height, name);
  } catch (...) {
    jpeg_destroy_decompress(&info);
    throw;
  }
  jpeg_start_decompress(&info);
  raster = Raster(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                  inked ? 3 : info.output_components);
  if (inked) inks.resize(std::size_t(info.output_width) * 4);
  while (info.output_scanline < info.output_height) {
    const int y = static_cast<int>(info.output_scanline);
    JSAMPROW row = inked ? inks.data() : raster.row(y);
    jpeg_read_scanlines(&info, &row, 1);
    if (inked) cmykToRgb(inks.data(), raster.row(y), info.output_width, info.saw_Adobe_marker);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  if (inked && grey) raster = analysis::toGrey(raster);
  return orientation == 1 ? raster : orient(raster, orientation);
}

// What libpng says while it reads: its warnings, for the caller's message, and the error
// that ends the reading.
struct PngMessages {
  std::vector<std::string>* warnings;
  std::string error;
};

void keepWarning(std::vector<std::string>* warnings, const std::string& message) {
  if (warnings && std::find(warnings->begin(), warnings->end(), message) == warnings->end())
    warnings->push_back(message);
}

void pngWarn(png_structp png, png_const_charp message) {
  keepWarning(static_cast<PngMessages*>(png_get_error_ptr(png))->warnings, message);
}

void pngFail(png_structp png, png_const_charp message) {
  static_cast<PngMessages*>(png_get_error_ptr(png))->error = message;
  png_longjmp(png, 1);
}

// One row of 16-bit samples as stored (channels 1 to 4, with alpha when 2 or 4) into row y of
// the raster: an alpha channel taken off by laying the picture on black, as the 8-bit
// reading does, and grey, when asked, as the mean of red, green and blue. The 8-bit samples
// are the 16-bit ones scaled to 255.
void putRow16(const std::uint16_t* in, int channels, Raster& raster, int y) {
  const bool colour = channels >= 3, alpha = channels == 2 || channels == 4;
  const int out = raster.channels;
  std::uint16_t* wide = raster.wide.data() + std::size_t(y) * raster.width * out;
  std::uint8_t* narrow = raster.row(y);
  for (int x = 0; x < raster.width; ++x, in += channels) {
    std::uint32_t v[3];
    for (int c = 0; c < 3; ++c) v[c] = in[colour ? c : 0];
    if (alpha) {
      const std::uint32_t a = in[channels - 1];
      for (std::uint32_t& c : v) c = (c * a + 32767) / 65535;
    }
    if (out == 1) v[0] = (v[0] + v[1] + v[2] + 1) / 3;
    for (int c = 0; c < out; ++c) {
      wide[x * out + c] = static_cast<std::uint16_t>(v[c]);
      narrow[x * out + c] = static_cast<std::uint8_t>((v[c] + 128) / 257);
    }
  }
}

Raster decodePng(const std::vector<std::uint8_t>& bytes, const std::string& name, bool grey,
                 std::vector<std::string>* warnings) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    throw ImageError(name, "the PNG picture is damaged", image.message);
  }
  try {
    checkSize(image.width, image.height, name);
  } catch (...) {
    png_image_free(&image);
    throw;
  }
  const bool toGrey = grey || (image.format & PNG_FORMAT_FLAG_COLOR) == 0;
  // 16-bit samples are read below as they are stored: libpng's simplified reading takes
  // them for linear light and turns them into sRGB.
  const bool sixteen = (image.format & PNG_FORMAT_FLAG_LINEAR) != 0;
  Raster raster(static_cast<int>(image.width), static_cast<int>(image.height), toGrey ? 1 : 3);
  if (sixteen) {
    png_image_free(&image);
    raster.wide.resize(raster.samples.size());
  } else {
    image.format = toGrey ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
    if (!png_image_finish_read(&image, nullptr, raster.samples.data(), 0, nullptr)) {
      const std::string message = image.message;
      png_image_free(&image);
      throw ImageError(name, "the PNG picture is damaged", message);
    }
    if (image.warning_or_error & PNG_IMAGE_WARNING) keepWarning(warnings, image.message);
  }
  // libpng's own reader: the eXIf chunk's orientation, and the rows of 16 bits.
  volatile int orientation = 1;
  PngMessages messages{warnings, {}};
  std::vector<std::uint16_t> rows;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &messages, pngFail, pngWarn);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_read_struct(png ? &png : nullptr, nullptr, nullptr);
    if (sixteen) throw std::bad_alloc();
    return raster;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    if (sixteen) throw ImageError(name, "the PNG picture is damaged", messages.error);
    return raster;  // the samples are read; only the orientation is missing
  }
  struct Reader {
    const std::vector<std::uint8_t>* bytes;
    std::size_t at;
  } reader{&bytes, 0};
  png_set_read_fn(png, &reader, [](png_structp p, png_bytep out, png_size_t length) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(p));
    if (r->at + length > r->bytes->size()) png_error(p, "truncated");
    std::memcpy(out, r->bytes->data() + r->at, length);
    r->at += length;
  });
  png_read_info(png, info);
  png_uint_32 count = 0;
  png_bytep exif = nullptr;
  if (png_get_eXIf_1(png, info, &count, &exif) && exif && count > 8) {
    std::vector<unsigned char> block{'E', 'x', 'i', 'f', 0, 0};
    block.insert(block.end(), exif, exif + count);
    orientation = exifOrientation(block.data(), block.size());
  }
  if (sixteen) {
    png_set_tRNS_to_alpha(png);
    if (std::endian::native == std::endian::little) png_set_swap(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const int channels = png_get_channels(png, info);
    const std::size_t rowLength = std::size_t(raster.width) * channels;
    // An interlaced picture is put together over its passes; any other is read row by row.
    rows.resize(passes > 1 ? rowLength * raster.height : rowLength);
    for (int pass = 0; pass < passes; ++pass) {
      for (int y = 0; y < raster.height; ++y) {
        std::uint16_t* row = rows.data() + (passes > 1 ? rowLength * y : 0);
        png_read_row(png, reinterpret_cast<png_bytep>(row), nullptr);
        if (pass == passes - 1) putRow16(row, channels, raster, y);
      }
    }
    png_read_end(png, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return orientation == 1 ? raster : orient(raster, orientation);
}

}  // namespace

Raster orient(const Raster& in, int orientation) {
  if (orientation < 2 || orientation > 8) return in;
  const bool swap = orientation >= 5;
  Raster out(swap ? in.height : in.width, swap ? in.width : in.height, in.channels);
  out.wide.resize(in.wide.size());
  const int c = in.channels;
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      // The stored pixel shown at (x, y) once the picture is upright.
      int sx = x, sy = y;
      switch (orientation) {
        case 2:
          sx = in.width - 1 - x;
          break;
        case 3:
          sx = in.width - 1 - x, sy = in.height - 1 - y;
          break;
        case 4:
          sy = in.height - 1 - y;
          break;
        case 5:
          sx = y, sy = x;
          break;
        case 6:
          sx = y, sy = in.height - 1 - x;
          break;
        case 7:
          sx = in.width - 1 - y, sy = in.height - 1 - x;
          break;
        case 8:
          sx = in.width - 1 - y, sy = x;
          break;
      }
      std::memcpy(out.row(y) + x * c, in.row(sy) + sx * c, c);
      if (!in.wide.empty()) {
        std::memcpy(out.wide.data() + (std::size_t(y) * out.width + x) * c,
                    in.wide.data() + (std::size_t(sy) * in.width + sx) * c, c * 2);
      }
    }
  }
  return out;
}

Raster decodeImage(const std::vector<std::uint8_t>& bytes, const std::string& name, bool grey,
                   std::vector<std::string>* warnings) {
  static const std::uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), pngSignature, 8) == 0) {
    return decodePng(bytes, name, grey, warnings);
  }
  if (bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff) {
    return decodeJpeg(bytes, name, grey);
  }
  throw ImageError(name, "not a PNG or JPEG picture");
}

Raster readImage(const std::string& path, bool grey, std::vector<std::string>* warnings) {
  std::string text;
  try {
    text = readInputFile(path, kMaxImageFileBytes);
  } catch (const InputFileError& error) {
    using Kind = InputFileError::Kind;
    switch (error.kind()) {
      case Kind::Folder:
        throw ImageError(path, "is a folder, not a picture");
      case Kind::NotRegular:
        throw ImageError(path, "is not a regular file");
      case Kind::TooLarge:
        throw ImageError(path, "is larger than 256 MiB");
      case Kind::CannotOpen:
        break;
    }
    throw ImageError(path, "cannot be read");
  }
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  text = std::string();
  return decodeImage(bytes, path, grey, warnings);
}

std::vector<std::uint8_t> encodePng(const Raster& raster) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(raster.width);
  image.height = static_cast<png_uint_32>(raster.height);
  image.format = raster.channels == 1 ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, raster.samples.data(), 0, nullptr)) {
    throw ImageError("PNG", "cannot be encoded", image.message);
  }
  std::vector<std::uint8_t> bytes(size);
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, raster.samples.data(), 0,
                                 nullptr)) {
    throw ImageError("PNG", "cannot be encoded", image.message);
  }
  bytes.resize(size);
  return bytes;
}

std::vector<std::uint8_t> encodeJpeg(const Raster& raster, int quality) {
  jpeg_compress_struct info{};
  JpegErrors errors{};
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jpegFail;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    throw ImageError("JPEG", "cannot be encoded", errors.message);
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(raster.width);
  info.image_height = static_cast<JDIMENSION>(raster.height);
  info.input_components = raster.channels;
  info.in_color_space = raster.channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(raster.row(static_cast<int>(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<std::uint8_t> bytes(buffer, buffer + size);
  std::free(buffer);
  return bytes;
}

std::vector<std::uint8_t> encodeImageFor(const Raster& raster, const std::string& path,
                                         int jpegQuality) {
  const auto endsWith = [&](const char* end) {
    const std::size_t n = std::strlen(end);
    return path.size() >= n && path.compare(path.size() - n, n, end) == 0;
  };
  if (endsWith(".jpg") || endsWith(".jpeg") || endsWith(".JPG")) {
    return encodeJpeg(raster, jpegQuality);
  }
  return encodePng(raster);
}

}  // namespace cuchilla::images

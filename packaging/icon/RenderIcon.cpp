// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the program's icon at build time: the title picture, drawn by the program's own
// artwork code and shown in the greys and brown of the readings screen, cut out round.
//
//   cuchilla-icon DIR SIZE... [--maskable SIZE...]
//
// writes DIR/cuchilla.svg (the picture pixel for pixel, one path of rectangles per
// colour) and DIR/cuchilla-SIZE.png for each SIZE (scaled down with cairo's box
// filter; a size above the picture's 301 pixels enlarges it pixel for pixel, to the
// nearest); after --maskable, DIR/cuchilla-maskable-SIZE.png for each SIZE (a web app's
// maskable icon, below). The black outside the mirror's rim (every black pixel a 4-connected walk
// from the square's corners reaches) is transparent. Averaging loses the one-pixel white lines at
// small sizes, so at 32 and 48 pixels they are widened before scaling (see drawPng). The PNGs are
// written at zlib's best compression, always with a palette: an enlarged picture has the screen's
// few colours; a reduced one, the blends of those along its edges, each channel rounded to the
// finest step that leaves 256 or fewer (quantized, below).
#include <cairo.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "display/Artwork.h"
#include "display/GraphicsScreen.h"
#include "display/TextConsole.h"
#include "platform/Framebuffer.h"
#include "platform/NullDevice.h"

namespace {

using namespace cuchilla;

constexpr int kSide = kTitleImageSide;
// Where drawTitleArtwork captures the picture, in pixels.
constexpr int kLeft = 170;
constexpr int kTop = 50;
constexpr std::uint8_t kWhite = 15;
// The largest icon a browser asks for (a web app manifest's 512 pixels).
constexpr int kMaxSize = 512;

// The picture: one attribute per pixel, the palette it is shown in, and which pixels are
// outside the rim.
struct Picture {
  std::vector<std::uint8_t> attribute;  // kSide x kSide
  std::array<std::uint32_t, 16> rgb{};  // 0xRRGGBB per attribute
  std::vector<bool> outside;

  std::size_t index(int x, int y) const { return static_cast<std::size_t>(y) * kSide + x; }
};

Picture drawPicture() {
  Framebuffer frame;
  NullDevice device;
  TextConsole console(frame, device);
  GraphicsScreen graphics(frame, console);
  ImageBuffer titleImage;
  Tile lightCheckerTile;
  drawTitleArtwork(console, graphics, titleImage, lightCheckerTile);
  console.setScreenMode(ScreenMode::Graphics);
  drawReadingsArtwork(console, graphics, titleImage);

  Picture picture;
  picture.attribute.resize(static_cast<std::size_t>(kSide) * kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      picture.attribute[picture.index(x, y)] = frame.pixel(kLeft + x, kTop + y);
  for (int i = 0; i < 16; ++i) {
    const Rgb6 c = frame.palette[i];
    picture.rgb[i] = (std::uint32_t{expandComponent(c.r)} << 16) |
                     (std::uint32_t{expandComponent(c.g)} << 8) | expandComponent(c.b);
  }

  // The background: black reached from the corners without crossing a drawn pixel.
  picture.outside.assign(picture.attribute.size(), false);
  std::vector<std::pair<int, int>> stack = {
      {0, 0}, {kSide - 1, 0}, {0, kSide - 1}, {kSide - 1, kSide - 1}};
  while (!stack.empty()) {
    const auto [x, y] = stack.back();
    stack.pop_back();
    if (x < 0 || y < 0 || x >= kSide || y >= kSide) continue;
    const std::size_t i = picture.index(x, y);
    if (picture.outside[i] || picture.attribute[i] != 0) continue;
    picture.outside[i] = true;
    stack.insert(stack.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
  }
  return picture;
}

std::string hex(std::uint32_t rgb) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text = "#";
  for (int shift = 20; shift >= 0; shift -= 4) text += kDigits[(rgb >> shift) & 15];
  return text;
}

// One path per colour, made of rectangles: the horizontal runs of that colour on each row,
// a run that lies under one of the same colour and extent on the row above joined to it
// (the picture's areas are tall, and the file is half as long).
void writeSvg(const Picture& picture, const std::filesystem::path& path) {
  struct Rectangle {
    int x, y, width, height;
    std::uint32_t rgb;
  };
  std::vector<Rectangle> rectangles;
  std::map<std::array<std::uint32_t, 3>, std::size_t> above, row;  // {x, width, rgb}: which
  for (int y = 0; y < kSide; ++y) {
    row.clear();
    for (int x = 0; x < kSide;) {
      const std::size_t i = picture.index(x, y);
      int end = x + 1;
      if (picture.outside[i]) {
        x = end;
        continue;
      }
      const std::uint32_t rgb = picture.rgb[picture.attribute[i]];
      while (end < kSide && !picture.outside[picture.index(end, y)] &&
             picture.rgb[picture.attribute[picture.index(end, y)]] == rgb)
        ++end;
      const std::array<std::uint32_t, 3> key = {static_cast<std::uint32_t>(x),
                                                static_cast<std::uint32_t>(end - x), rgb};
      const auto joined = above.find(key);
      if (joined != above.end()) {
        ++rectangles[joined->second].height;
        row[key] = joined->second;
      } else {
        row[key] = rectangles.size();
        rectangles.push_back({x, y, end - x, 1, rgb});
      }
      x = end;
    }
    std::swap(above, row);
  }
  std::map<std::uint32_t, std::string> paths;
  for (const Rectangle& r : rectangles) {
    paths[r.rgb] += "M" + std::to_string(r.x) + " " + std::to_string(r.y) + "h" +
                    std::to_string(r.width) + "v" + std::to_string(r.height) + "h-" +
                    std::to_string(r.width) + "z";
  }
  std::ofstream out(path, std::ios::binary);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kSide << "\" height=\"" << kSide
      << "\" viewBox=\"0 0 " << kSide << " " << kSide << "\" shape-rendering=\"crispEdges\">\n"
      << "<title>cuchilla</title>\n";
  for (const auto& [rgb, d] : paths)
    out << "<path fill=\"" << hex(rgb) << "\" d=\"" << d << "\"/>\n";
  out << "</svg>\n";
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

// The picture as a cairo surface (premultiplied ARGB), white lines widened by `widen`
// pixels on each side.
cairo_surface_t* surfaceOf(const Picture& picture, int widen) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const auto whiteNear = [&](int x, int y) {
    for (int dy = -widen; dy <= widen; ++dy)
      for (int dx = -widen; dx <= widen; ++dx) {
        const int nx = x + dx, ny = y + dy;
        if (nx >= 0 && ny >= 0 && nx < kSide && ny < kSide &&
            picture.attribute[picture.index(nx, ny)] == kWhite)
          return true;
      }
    return false;
  };
  for (int y = 0; y < kSide; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < kSide; ++x) {
      const std::size_t i = picture.index(x, y);
      if (picture.outside[i]) {
        row[x] = 0;
        continue;
      }
      const std::uint8_t attribute = widen > 0 && whiteNear(x, y) ? kWhite : picture.attribute[i];
      row[x] = 0xff000000u | picture.rgb[attribute];
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

// One PNG of width x height 8-bit RGBA pixels (unpremultiplied, a row after another), with
// a palette when there are 256 colours or fewer, at zlib's best compression. No object with
// a destructor lives in this function: libpng reports an error by longjmp.
bool writePngFile(const char* path, const std::uint8_t* rgba, int width, int height,
                  const png_color* palette, const png_byte* alphas, int colours, int clear,
                  const std::uint8_t* indices) {
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_compression_level(png, 9);
  const bool indexed = colours > 0;
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (indexed) {
    png_set_PLTE(png, info, palette, colours);
    if (clear > 0) png_set_tRNS(png, info, alphas, clear, nullptr);
  }
  png_write_info(png, info);
  const int bytesPerPixel = indexed ? 1 : 4;
  const std::uint8_t* pixels = indexed ? indices : rgba;
  for (int y = 0; y < height; ++y) {
    png_write_row(png, pixels + static_cast<std::ptrdiff_t>(y) * width * bytesPerPixel);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

// An RGBA pixel's colour as one number, alpha first (a palette's key).
std::uint32_t packedColour(const std::uint8_t* rgba) {
  return std::uint32_t{rgba[3]} << 24 | std::uint32_t{rgba[0]} << 16 | std::uint32_t{rgba[1]} << 8 |
         rgba[2];
}

// A channel rounded to the nearest multiple of `step`, 255 kept as it is (an opaque pixel
// stays opaque, and 0 stays 0: a clear one stays clear).
std::uint8_t rounded(std::uint8_t value, int step) {
  if (value == 255) return value;
  return static_cast<std::uint8_t>(std::min(254, (value + step / 2) / step * step));
}

// The image's pixels with every channel rounded to multiples of the smallest step that
// leaves 256 colours or fewer (1, the image as it is, when it has no more): a reduced
// picture's blends differ from their rounded colour by at most half a step, 2 of 255 at
// the step of 4 the 192-pixel icon needs, which no eye tells from the original.
void quantized(std::vector<std::uint8_t>& rgba) {
  for (int step = 1; step < 64; ++step) {
    std::vector<std::uint32_t> colours;
    colours.reserve(rgba.size() / 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
      const std::uint8_t pixel[4] = {rounded(rgba[i], step), rounded(rgba[i + 1], step),
                                     rounded(rgba[i + 2], step), rounded(rgba[i + 3], step)};
      colours.push_back(packedColour(pixel));
    }
    std::sort(colours.begin(), colours.end());
    if (std::unique(colours.begin(), colours.end()) - colours.begin() > 256) continue;
    for (std::uint8_t& channel : rgba) channel = rounded(channel, step);
    return;
  }
}

// Writes cairo's image (premultiplied ARGB32) as a PNG (writePngFile).
void savePng(cairo_surface_t* surface, const std::filesystem::path& path) {
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  std::vector<std::uint8_t> rgba;
  rgba.reserve(static_cast<std::size_t>(width) * height * 4);
  std::map<std::uint32_t, int> colours;  // RGBA as one number: its palette index
  for (int y = 0; y < height; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t pixel = row[x];
      const std::uint32_t alpha = pixel >> 24;
      const auto channel = [&](int shift) {
        const std::uint32_t c = (pixel >> shift) & 0xff;
        return static_cast<std::uint8_t>(alpha == 0 ? 0 : (c * 255 + alpha / 2) / alpha);
      };
      const std::uint8_t rgbaPixel[4] = {channel(16), channel(8), channel(0),
                                         static_cast<std::uint8_t>(alpha)};
      rgba.insert(rgba.end(), rgbaPixel, rgbaPixel + 4);
    }
  }
  quantized(rgba);
  for (std::size_t i = 0; i < rgba.size(); i += 4) colours.emplace(packedColour(&rgba[i]), 0);
  // The palette in the map's order, alpha first: the colours not opaque come first, so that
  // the transparency lists those alone.
  std::vector<png_color> palette;
  std::vector<png_byte> alphas;
  std::vector<std::uint8_t> indices;
  int clear = 0;
  if (colours.size() <= 256) {
    for (auto& [key, index] : colours) {
      index = static_cast<int>(palette.size());
      palette.push_back({static_cast<png_byte>(key >> 16), static_cast<png_byte>(key >> 8),
                         static_cast<png_byte>(key)});
      alphas.push_back(static_cast<png_byte>(key >> 24));
      if (key >> 24 != 0xff) clear = index + 1;
    }
    indices.reserve(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
      indices.push_back(static_cast<std::uint8_t>(colours.at(packedColour(&rgba[i]))));
    }
  }
  const int paletteSize = colours.size() <= 256 ? static_cast<int>(palette.size()) : 0;
  if (!writePngFile(path.c_str(), rgba.data(), width, height, palette.data(), alphas.data(),
                    paletteSize, clear, indices.data()))
    throw std::runtime_error("cannot write " + path.string());
}

// The picture drawn `side` pixels wide at (at, at) on a size x size image, over `background`
// (0xRRGGBB) when there is one, else on clear, and saved as a PNG.
void drawPng(const Picture& picture, int size, double at, double side,
             std::optional<std::uint32_t> background, const std::filesystem::path& path) {
  // From 32 to 48 pixels the lines are widened to about three quarters of an icon pixel,
  // so that the zones' outlines still show; below that there is no room for them and the
  // icon keeps to its areas of colour.
  const double sourcePerPixel = kSide / side;
  const int widen = side >= 32 && side < 64 ? static_cast<int>(sourcePerPixel * 0.35) : 0;
  cairo_surface_t* source = surfaceOf(picture, widen);
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(target);
  if (background) {
    cairo_set_source_rgb(cr, (*background >> 16) / 255.0, ((*background >> 8) & 0xff) / 255.0,
                         (*background & 0xff) / 255.0);
    cairo_paint(cr);
  }
  cairo_translate(cr, at, at);
  cairo_scale(cr, 1.0 / sourcePerPixel, 1.0 / sourcePerPixel);
  cairo_set_source_surface(cr, source, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr),
                           side > kSide ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_destroy(cr);
  try {
    savePng(target, path);
  } catch (...) {
    cairo_surface_destroy(target);
    cairo_surface_destroy(source);
    throw;
  }
  cairo_surface_destroy(target);
  cairo_surface_destroy(source);
}

void writePng(const Picture& picture, int size, const std::filesystem::path& path) {
  drawPng(picture, size, 0, size, std::nullopt, path);
}

// A maskable icon (a web app's: the launcher cuts it to a circle, a rounded square or any
// shape that holds the central circle of 80 % of its side): the background square filled
// with the page's colour, the picture, round, inside that circle: 78 % of the side wide, so
// that the square pixels of its rim stay within the circle too.
constexpr std::uint32_t kPageBackground = 0x1b1b1b;
constexpr double kPictureShare = 0.78;

void writeMaskable(const Picture& picture, int size, const std::filesystem::path& path) {
  const double side = size * kPictureShare;
  drawPng(picture, size, (size - side) / 2, side, kPageBackground, path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: cuchilla-icon DIR SIZE... [--maskable SIZE...]\n";
    return 2;
  }
  try {
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    const Picture picture = drawPicture();
    writeSvg(picture, dir / "cuchilla.svg");
    bool maskable = false;
    for (int i = 2; i < argc; ++i) {
      if (std::string(argv[i]) == "--maskable") {
        maskable = true;
        continue;
      }
      const int size = std::atoi(argv[i]);
      if (size < 1 || size > kMaxSize) throw std::runtime_error(std::string("bad size ") + argv[i]);
      const std::string name = std::to_string(size) + ".png";
      maskable ? writeMaskable(picture, size, dir / ("cuchilla-maskable-" + name))
               : writePng(picture, size, dir / ("cuchilla-" + name));
    }
  } catch (const std::exception& error) {
    std::cerr << "cuchilla-icon: " << error.what() << '\n';
    return 1;
  }
  return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the program's icon at build time: the title picture, drawn by the program's own
// artwork code and shown in the greys and brown of the readings screen, cut out round.
//
//   cuchilla-icon DIR SIZE...
//
// writes DIR/cuchilla.svg (the picture pixel for pixel, one path of unit squares per
// colour) and DIR/cuchilla-SIZE.png for each SIZE (RGBA, scaled down with cairo's box
// filter). The black outside the mirror's rim (every black pixel a 4-connected walk from
// the square's corners reaches) is transparent. Averaging loses the one-pixel white lines
// at small sizes, so at 32 and 48 pixels they are widened before scaling (see writePng).
#include <cairo.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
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

// One path per colour, made of the horizontal runs of that colour on each row.
void writeSvg(const Picture& picture, const std::filesystem::path& path) {
  std::map<std::uint32_t, std::string> paths;
  for (int y = 0; y < kSide; ++y) {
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
      paths[rgb] += "M" + std::to_string(x) + " " + std::to_string(y) + "h" +
                    std::to_string(end - x) + "v1h-" + std::to_string(end - x) + "z";
      x = end;
    }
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

void writePng(const Picture& picture, int size, const std::filesystem::path& path) {
  // From 32 to 48 pixels the lines are widened to about three quarters of an icon pixel,
  // so that the zones' outlines still show; below that there is no room for them and the
  // icon keeps to its areas of colour.
  const double sourcePerPixel = static_cast<double>(kSide) / size;
  const int widen = size >= 32 && size < 64 ? static_cast<int>(sourcePerPixel * 0.35) : 0;
  cairo_surface_t* source = surfaceOf(picture, widen);
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(target);
  cairo_scale(cr, 1.0 / sourcePerPixel, 1.0 / sourcePerPixel);
  cairo_set_source_surface(cr, source, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_destroy(cr);
  const cairo_status_t status = cairo_surface_write_to_png(target, path.c_str());
  cairo_surface_destroy(target);
  cairo_surface_destroy(source);
  if (status != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("cannot write " + path.string() + ": " +
                             cairo_status_to_string(status));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: cuchilla-icon DIR SIZE...\n";
    return 2;
  }
  try {
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    const Picture picture = drawPicture();
    writeSvg(picture, dir / "cuchilla.svg");
    for (int i = 2; i < argc; ++i) {
      const int size = std::atoi(argv[i]);
      if (size < 1 || size > kSide) throw std::runtime_error(std::string("bad size ") + argv[i]);
      writePng(picture, size, dir / ("cuchilla-" + std::to_string(size) + ".png"));
    }
  } catch (const std::exception& error) {
    std::cerr << "cuchilla-icon: " << error.what() << '\n';
    return 1;
  }
  return 0;
}

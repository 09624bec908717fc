// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Drawing on the 640 x 480 graphics screen: world windows, lines and boxes with line
// styles, circles and arcs, flood and pattern fills, the palette, image capture and
// restore, and the draw-string language. Pixel y grows downwards. Text printed later
// replaces whole 8 x 16 cells; graphics drawn later cover text.
//
// Every operation with a point updates lastPoint, the point last used; it is kept as a
// pixel, so a later window reads it in its own units. After a real mode switch there is
// no window and lastPoint is the screen center, pixel (320, 240). Color -1 is the
// default color: the text foreground of the console (15 after a switch to graphics
// mode); a color outside -1..15 is not allowed.
//
// Drawing that runs off the screen is clipped, however far off its points lie. An
// operation that is not allowed is the fatal "Illegal function call": any operation
// but setPalette, resetWindow and the read-outs in text mode, a window of zero width or
// height, a malformed draw string, a bad palette attribute or value, a bad tile, an
// image rectangle not wholly on the screen, a malformed image buffer.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "common/Single.h"
#include "platform/Framebuffer.h"

namespace cuchilla {

class TextConsole;

// A point in world coordinates (pixels when no window is set).
struct WorldPoint {
  float x = 0, y = 0;
};

enum class LineKind { Line, Box, FilledBox };

// A fill pattern: rows of 4 bytes, byte k of a row holding bit k-1 of the attributes of 8
// pixels (bit 7 leftmost, for x modulo 8); the row used is y modulo the number of rows.
using Tile = std::vector<std::uint8_t>;

// A captured rectangle: a 4-byte header (width and height, 16 bits each, little-endian),
// then for each pixel row 4 bit planes of ceil(width / 8) bytes; 4 + 4 * ceil(w/8) * h
// bytes in all (301 x 301 pixels: 45756 bytes).
using ImageBuffer = std::vector<std::uint8_t>;

constexpr int kSolid = -1;  // line style: every pixel

class GraphicsScreen {
 public:
  GraphicsScreen(Framebuffer& frame, const TextConsole& console);

  // World window: corners sorted; x1..x2 maps linearly onto pixel columns 0..639, y onto
  // rows 0..479, the smaller y at the top when screenOriented, else at the bottom; rounded
  // to the nearest pixel, halves to even. A real mode switch returns to pixels.
  void setWindow(float x1, float y1, float x2, float y2, bool screenOriented);
  void resetWindow();

  // The pixel a world point falls on (not clipped; held at +-1e15 far off the screen).
  struct Pixel {
    long x = 0, y = 0;
    bool operator==(const Pixel&) const = default;
  };
  Pixel toPixel(WorldPoint p) const;

  // A line, a box outline or a filled box from `from` to `to`; lastPoint = to. Style
  // kSolid, or a 16-pixel period read from bit 15 (0 = gap), counted from the end with the
  // smaller x (the upper end of a vertical line); a box applies it to each side. A filled
  // box has no style.
  void drawLine(WorldPoint from, WorldPoint to, int color = -1, LineKind kind = LineKind::Line,
                int style = kSolid);
  // The same from lastPoint.
  void drawLineTo(WorldPoint to, int color = -1, LineKind kind = LineKind::Line,
                  int style = kSolid);
  // One pixel in the default color.
  void pset(WorldPoint p);

  // A circle, an arc or an ellipse around the pixel of `center`; lastPoint = center.
  // radius in x units of the window: the x radius in pixels is radius times the window's
  // x scale, the y radius that times aspect (height / width). Angles in radians
  // counter-clockwise from 3 o'clock; an arc runs from start to end, through 0 when start
  // is greater (5.89 to 0.39); a start alone is an end of 2 pi. The outline is
  // 8-connected, and an arc's pixels are the whole ellipse's: each end is the outline pixel
  // nearest to the curve's point at its angle, which touches the pixel a line to the same
  // point lands on.
  void drawCircle(WorldPoint center, float radius, int color = -1);
  void drawArc(WorldPoint center, float radius, int color, float start, float end,
               float aspect = 1);
  void drawEllipse(WorldPoint center, float radius, int color, float aspect);

  // Fills the 4-connected region around p of the pixels not of color `border` (-1: the
  // default color) with color, or with the tile's pattern; lastPoint = p. A point off
  // the screen or on a border pixel fills nothing.
  void paint(WorldPoint p, int color, int border);
  void paintTile(WorldPoint p, const Tile& tile, int border);

  // value = R + 256 G + 65536 B, each 0..63; attribute 0..15. Allowed in either mode.
  void setPalette(int attribute, long value);

  // The rectangle between two corners, corners included, which must lie on the screen;
  // lastPoint = corner2.
  ImageBuffer getImage(WorldPoint corner1, WorldPoint corner2);
  // Puts an image with its top-left corner at p, combined by exclusive-or; it must fit on
  // the screen. lastPoint = p.
  void putImage(WorldPoint p, const ImageBuffer& image);

  // Runs a draw string (see DrawString.h) in pixels, whatever the window; the pen starts
  // at lastPoint's pixel, strokes start in the default color, lastPoint ends at the pen.
  void drawString(std::string_view commands);

  WorldPoint lastPoint() const;

 private:
  struct Window {
    long double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    bool screenOriented = true;
  };
  // A point in pixels, not rounded; far off the screen it may exceed any integer type.
  struct RealPixel {
    long double x = 0, y = 0;
  };

  // The window and lastPoint belong to the mode they were set in: after a real mode switch
  // they read as no window and the screen center, until set again.
  bool stale() const { return frame_.modeSwitches() != switches_; }
  void forgetStale();
  const Window* window() const;
  RealPixel lastPixel() const;
  void requireGraphics();
  std::uint8_t attributeOf(int color) const;

  RealPixel toRealPixel(WorldPoint p) const;
  WorldPoint toWorld(RealPixel p) const;
  // Pixels per x unit of the window (1 without a window).
  long double xScale() const;

  // drawLine and drawLineTo once `from` is known.
  void line(RealPixel from, WorldPoint to, int color, LineKind kind, int style);
  // The line between two pixels (both rounded to whole pixels), clipped to the screen;
  // style bit 15 - (i mod 16) decides pixel i counted from the end with the smaller x.
  void rasterLine(RealPixel a, RealPixel b, std::uint8_t attribute, std::uint16_t style);
  void rasterBox(RealPixel a, RealPixel b, std::uint8_t attribute, std::uint16_t style,
                 bool filled);
  // The arc of the ellipse around the whole pixel (cx, cy) with radii rx, ry in pixels
  // from angle start counter-clockwise to end (through 0 when start > end); the whole
  // ellipse when that spans 2 pi.
  void rasterArc(long double cx, long double cy, long double rx, long double ry, long double start,
                 long double end, std::uint8_t attribute);
  // 4-connected flood from (x, y) over every pixel not of attribute border; fillRow(y,
  // left, right, row) gives the pixels left..right of row y their attributes.
  template <class FillRow>
  void flood(long double x, long double y, std::uint8_t border, FillRow fillRow);

  Framebuffer& frame_;
  const TextConsole& console_;
  unsigned switches_ = 0;  // frame_.modeSwitches() when the state below was set
  std::optional<Window> window_;
  RealPixel last_{320, 240};
  // The flood's map of closed pixels (a bit per pixel, kScreenWidth / 64 words per row,
  // for closedRows_ rows), which words of each row this fill has read, and its seeds: kept
  // between fills.
  std::unique_ptr<std::uint64_t[]> closed_;
  std::size_t closedRows_ = 0;
  std::vector<std::uint16_t> readyWords_;
  struct Seed {
    int x, y;
    // The span whose neighbour this seed is, on row y - down (down 0: the first seed).
    int parentLeft, parentRight, down;
  };
  std::vector<Seed> seeds_;
};

}  // namespace cuchilla

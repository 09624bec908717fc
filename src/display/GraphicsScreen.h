#pragma once
// Drawing on the 640 x 480 graphics screen: world windows, lines and boxes with line
// styles, circles and arcs, flood and pattern fills, the palette, image capture and
// restore, and the draw-string language. Pixel y grows downwards. Text printed later
// replaces whole 8 x 16 cells; graphics drawn later cover text.
//
// Every operation updates lastPoint, the point last used. Colour -1 is the default
// colour: the text foreground of the console (15 after a switch to graphics mode).
// Drawing that runs off the screen is clipped; an operation that is not allowed (any
// drawing in text mode, a malformed draw string, a bad palette value or tile, an image
// rectangle off the screen) is the fatal "Illegal function call".
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/Single.h"
#include "display/Framebuffer.h"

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

  // The pixel a world point falls on (not clipped).
  struct Pixel {
    long x = 0, y = 0;
    bool operator==(const Pixel&) const = default;
  };
  Pixel toPixel(WorldPoint p) const;

  // A line, a box outline or a filled box from `from` to `to`. Style kSolid, or a 16-pixel
  // period read from bit 15 (0 = gap), counted from the end with the smaller x.
  void drawLine(WorldPoint from, WorldPoint to, int colour = -1, LineKind kind = LineKind::Line,
                int style = kSolid);
  // The same from lastPoint.
  void drawLineTo(WorldPoint to, int colour = -1, LineKind kind = LineKind::Line,
                  int style = kSolid);
  // One pixel in the default colour.
  void pset(WorldPoint p);

  // A circle, an arc or an ellipse. radius in x units of the window; aspect = height /
  // width; angles in radians counter-clockwise from 3 o'clock; an arc from start to end,
  // a start alone ends at 2 pi. No angles: the whole circle.
  void drawCircle(WorldPoint centre, float radius, int colour = -1);
  void drawArc(WorldPoint centre, float radius, int colour, float start, float end,
               float aspect = 1);
  void drawEllipse(WorldPoint centre, float radius, int colour, float aspect);

  // Flood fill around p up to pixels of colour `border`.
  void paint(WorldPoint p, int colour, int border);
  void paintTile(WorldPoint p, const Tile& tile, int border);

  // value = R + 256 G + 65536 B, each 0..63.
  void setPalette(int attribute, long value);

  // The rectangle between two corners, corners included.
  ImageBuffer getImage(WorldPoint corner1, WorldPoint corner2);
  // Puts an image with its top-left corner at p, combined by exclusive-or.
  void putImage(WorldPoint p, const ImageBuffer& image);

  // Runs a draw string (see DrawString.h); the pen starts and ends at lastPoint.
  void drawString(std::string_view commands);

  WorldPoint lastPoint() const;

 private:
  // ... implementation state (window, lastPoint in world and pixel form)
};

}  // namespace cuchilla

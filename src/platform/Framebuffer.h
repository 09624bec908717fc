// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The emulated screen's memory: one indexed framebuffer of the current mode (one byte
// per pixel, attributes 0-15), a palette of 16 entries with 6-bit components, and the
// text-cell grid that records the character last printed in each cell.
//
//   text mode:      640 x 400 pixels, 80 x 25 cells of 8 x 16
//   graphics mode:  640 x 480 pixels, 80 x 30 cells of 8 x 16
//
// Blanking costs only what was drawn: the frame keeps the band of pixel rows (and of text
// rows) that may hold anything but 0 since the last blank, and within each pixel row the
// runs of 64 pixels that may, and clear(), reset() and scrollRows() touch those alone.
// Every way to write marks what it writes: setPixel and plot their pixel's run,
// pixelRows() the rows and columns asked for, setCell its text row, and the mutable
// pixels() the whole frame, so no writer can leave a mark unrecorded.
#include <array>
#include <cstdint>
#include <vector>

namespace cuchilla {

enum class ScreenMode { Text, Graphics };

struct Rgb6 {
  std::uint8_t r = 0, g = 0, b = 0;  // 0..63 each
  bool operator==(const Rgb6&) const = default;
};
using Palette = std::array<Rgb6, 16>;

// The standard VGA 16-color map that a real mode switch restores.
const Palette& standardPalette();

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr int kColumns = 80;
constexpr int kScreenWidth = 640;

class Framebuffer {
 public:
  Framebuffer();  // the start-up text screen

  // Sizes the frame for the mode and clears pixels and cells; restores the standard
  // palette. The storage has room for either mode from the start and is never reallocated.
  void reset(ScreenMode mode);
  // Blanks every pixel (attribute 0) and every text cell.
  void clear();

  ScreenMode mode() const { return mode_; }
  int width() const { return kScreenWidth; }
  int height() const { return rows_ * kCellHeight; }
  int rows() const { return rows_; }

  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width() && y < height(); }
  std::uint8_t pixel(int x, int y) const { return pixels_[index(x, y)]; }
  void setPixel(int x, int y, std::uint8_t attribute) {
    markRows(y, y + 1);
    drawnRuns_[static_cast<std::size_t>(y)] |= static_cast<std::uint16_t>(1u << (x >> kRunShift));
    pixels_[index(x, y)] = attribute & 15;
  }
  // Sets the pixel when it lies on the screen; drawing that runs off the screen is clipped.
  void plot(int x, int y, std::uint8_t attribute) {
    if (contains(x, y)) setPixel(x, y, attribute);
  }
  // Every pixel, row after row (width() per row).
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  // Every pixel to write: marks the whole frame as drawn. The reference serves the
  // writing at hand; writing through it after a later clear() or reset() is not seen.
  std::vector<std::uint8_t>& pixels() {
    markArea(0, height(), 0, kScreenWidth);
    return pixels_;
  }
  // Pixel rows top..bottom-1 to write, from the first pixel of row top; marks those rows
  // alone as drawn, and in them columns left..right-1 (0 <= top <= bottom <= height(),
  // 0 <= left <= right <= width(); no columns, nothing marked, when left == right).
  std::uint8_t* pixelRows(int top, int bottom, int left = 0, int right = kScreenWidth) {
    markArea(top, bottom, left, right);
    return pixels_.data() + index(0, top);
  }

  // Text cells, row 1..rows(), column 1..80; 0 where nothing was printed.
  char32_t cell(int row, int column) const { return cells_[cellIndex(row, column)]; }
  void setCell(int row, int column, char32_t c) {
    markCellRows(row, row);
    cells_[cellIndex(row, column)] = c;
  }
  // Moves text rows first+1..last (their cells and their pixels) one row up and blanks
  // row last.
  void scrollRows(int first, int last);

  Palette palette;

  // The line-input cursor, which the window device shows blinking; headless ignores it.
  struct Cursor {
    bool visible = false;
    int row = 1, column = 1;
    std::uint8_t attribute = 7;
  } cursor;

  // Counts real mode switches, so that state tied to a mode (the world window) can
  // notice one.
  unsigned modeSwitches() const { return modeSwitches_; }

 private:
  std::size_t index(int x, int y) const { return static_cast<std::size_t>(y) * kScreenWidth + x; }
  std::size_t cellIndex(int row, int column) const {
    return static_cast<std::size_t>(row - 1) * kColumns + (column - 1);
  }

  void markRows(int top, int bottom) {
    if (top < drawnTop_) drawnTop_ = top;
    if (bottom > drawnBottom_) drawnBottom_ = bottom;
  }
  void markArea(int top, int bottom, int left, int right) {
    if (top >= bottom || left >= right) return;
    markRows(top, bottom);
    const unsigned first = static_cast<unsigned>(left) >> kRunShift;
    const unsigned last = static_cast<unsigned>(right - 1) >> kRunShift;
    const auto runs = static_cast<std::uint16_t>((2u << last) - (1u << first));
    for (int y = top; y < bottom; ++y) drawnRuns_[static_cast<std::size_t>(y)] |= runs;
  }
  void markCellRows(int first, int last) {
    if (first < cellsFirst_) cellsFirst_ = first;
    if (last > cellsLast_) cellsLast_ = last;
  }
  // Blanks the drawn band of pixels and of cells and records that nothing is drawn.
  void blankDrawn();

  ScreenMode mode_ = ScreenMode::Text;
  int rows_ = 25;
  std::vector<std::uint8_t> pixels_;
  std::vector<char32_t> cells_;
  // Outside pixel rows drawnTop_..drawnBottom_-1 every pixel is 0, outside text rows
  // cellsFirst_..cellsLast_ every cell; an empty band (top >= bottom) is a blank screen.
  // Nothing drawn is the band past the larger mode's last row, in either mode.
  static constexpr int kMostRows = 30;  // text rows of the graphics mode
  static constexpr int kNothingDrawnTop = kMostRows * kCellHeight;
  static constexpr int kNothingDrawnFirst = kMostRows + 1;
  int drawnTop_ = kNothingDrawnTop, drawnBottom_ = 0;
  // Per pixel row, bit i: pixels 64 i..64 i + 63 may hold anything but 0 (none outside the
  // band of rows).
  static constexpr int kRunShift = 6;
  std::array<std::uint16_t, kMostRows * kCellHeight> drawnRuns_{};
  int cellsFirst_ = kNothingDrawnFirst, cellsLast_ = 0;
  unsigned modeSwitches_ = 0;
};

// The 8-bit value a 6-bit component shows on a real display: round(v * 255 / 63).
constexpr std::uint8_t expandComponent(std::uint8_t v) {
  return static_cast<std::uint8_t>((v * 255 * 2 + 63) / (63 * 2));
}

// Converts attributes to 8-bit RGB through the palette it was made with, worked out once
// for many rows (a snapshot's).
class RgbConverter {
 public:
  explicit RgbConverter(const Palette& palette);
  // count attributes (their low 4 bits) to 3 * count bytes at out.
  void convert(const std::uint8_t* attributes, std::size_t count, std::uint8_t* out) const;
  // Pixel row y of frame to its 3 * width bytes.
  void row(const Framebuffer& frame, int y, std::uint8_t* out) const;

 private:
  // Each color's 3 bytes over 8 pixels: 8 pixels of one color are one copy, and one pixel
  // the first 4 bytes, the fourth of which the next pixel overwrites.
  std::array<std::array<std::uint8_t, 24>, 16> runs_;
};

// Converts the frame to 8-bit RGB, 3 bytes per pixel, row after row (width x height).
void toRgb(const Framebuffer& frame, std::uint8_t* out);

}  // namespace cuchilla

#pragma once
// The emulated screen's memory: one indexed framebuffer of the current mode (one byte
// per pixel, attributes 0-15), a palette of 16 entries with 6-bit components, and the
// text-cell grid that records the character last printed in each cell.
//
//   text mode:      640 x 400 pixels, 80 x 25 cells of 8 x 16
//   graphics mode:  640 x 480 pixels, 80 x 30 cells of 8 x 16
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

  // Reallocates for the mode and clears pixels and cells; restores the standard palette.
  void reset(ScreenMode mode);
  // Blanks every pixel (attribute 0) and every text cell.
  void clear();

  ScreenMode mode() const { return mode_; }
  int width() const { return kScreenWidth; }
  int height() const { return rows_ * kCellHeight; }
  int rows() const { return rows_; }

  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width() && y < height(); }
  std::uint8_t pixel(int x, int y) const { return pixels_[index(x, y)]; }
  void setPixel(int x, int y, std::uint8_t attribute) { pixels_[index(x, y)] = attribute & 15; }
  // Sets the pixel when it lies on the screen; drawing that runs off the screen is clipped.
  void plot(int x, int y, std::uint8_t attribute) {
    if (contains(x, y)) setPixel(x, y, attribute);
  }
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  std::vector<std::uint8_t>& pixels() { return pixels_; }

  // Text cells, row 1..rows(), column 1..80; 0 where nothing was printed.
  char32_t cell(int row, int column) const { return cells_[cellIndex(row, column)]; }
  void setCell(int row, int column, char32_t c) { cells_[cellIndex(row, column)] = c; }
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

  ScreenMode mode_ = ScreenMode::Text;
  int rows_ = 25;
  std::vector<std::uint8_t> pixels_;
  std::vector<char32_t> cells_;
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
// The same for pixel row y alone: 3 * width bytes.
void toRgbRow(const Framebuffer& frame, int y, std::uint8_t* out);

}  // namespace cuchilla

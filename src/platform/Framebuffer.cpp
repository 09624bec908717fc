#include "platform/Framebuffer.h"

#include <algorithm>

namespace cuchilla {

const Palette& standardPalette() {
  static const Palette palette = {{{0, 0, 0},
                                   {0, 0, 42},
                                   {0, 42, 0},
                                   {0, 42, 42},
                                   {42, 0, 0},
                                   {42, 0, 42},
                                   {42, 21, 0},
                                   {42, 42, 42},
                                   {21, 21, 21},
                                   {21, 21, 63},
                                   {21, 63, 21},
                                   {21, 63, 63},
                                   {63, 21, 21},
                                   {63, 21, 63},
                                   {63, 63, 21},
                                   {63, 63, 63}}};
  return palette;
}

Framebuffer::Framebuffer() {
  reset(ScreenMode::Text);
  modeSwitches_ = 0;
}

void Framebuffer::reset(ScreenMode mode) {
  mode_ = mode;
  rows_ = mode == ScreenMode::Text ? 25 : 30;
  pixels_.assign(static_cast<std::size_t>(width()) * height(), 0);
  cells_.assign(static_cast<std::size_t>(rows_) * kColumns, 0);
  palette = standardPalette();
  cursor = Cursor{};
  ++modeSwitches_;
}

void Framebuffer::clear() {
  std::fill(pixels_.begin(), pixels_.end(), 0);
  std::fill(cells_.begin(), cells_.end(), 0);
}

void Framebuffer::scrollRows(int first, int last) {
  if (last < first) return;
  auto cellsBegin = cells_.begin() + static_cast<std::ptrdiff_t>(cellIndex(first, 1));
  auto cellsEnd = cells_.begin() + static_cast<std::ptrdiff_t>(cellIndex(last + 1, 1));
  std::copy(cellsBegin + kColumns, cellsEnd, cellsBegin);
  std::fill(cellsEnd - kColumns, cellsEnd, 0);

  const std::ptrdiff_t rowBytes = static_cast<std::ptrdiff_t>(kScreenWidth) * kCellHeight;
  auto pixelsBegin = pixels_.begin() + (first - 1) * rowBytes;
  auto pixelsEnd = pixels_.begin() + last * rowBytes;
  std::copy(pixelsBegin + rowBytes, pixelsEnd, pixelsBegin);
  std::fill(pixelsEnd - rowBytes, pixelsEnd, 0);
}

void toRgb(const Framebuffer& frame, std::uint8_t* out) {
  std::array<std::array<std::uint8_t, 3>, 16> rgb;
  for (int i = 0; i < 16; ++i) {
    rgb[i] = {expandComponent(frame.palette[i].r), expandComponent(frame.palette[i].g),
              expandComponent(frame.palette[i].b)};
  }
  for (std::uint8_t attribute : frame.pixels()) {
    const auto& c = rgb[attribute & 15];
    out[0] = c[0];
    out[1] = c[1];
    out[2] = c[2];
    out += 3;
  }
}

}  // namespace cuchilla

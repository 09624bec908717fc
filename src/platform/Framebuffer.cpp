// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Framebuffer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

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
  // Room for the larger mode from the start: a mode switch then never reallocates.
  pixels_.reserve(static_cast<std::size_t>(kScreenWidth) * kMostRows * kCellHeight);
  cells_.reserve(static_cast<std::size_t>(kMostRows) * kColumns);
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  // Every page of the frame will be drawn on: mapping them all in one call costs less than
  // a page fault at the first touch of each. A kernel without the call just faults them.
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(pixels_.data());
  const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
  const std::uintptr_t end = (begin + pixels_.capacity()) & ~(page - 1);
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#endif
  reset(ScreenMode::Text);
  modeSwitches_ = 0;
}

void Framebuffer::blankDrawn() {
  // The band may reach past the mode's rows only when reset() shrank the frame; those
  // rows are gone and come back as zeros when the frame grows again.
  const int bottom = std::min(drawnBottom_, height());
  constexpr unsigned kRuns = kScreenWidth >> kRunShift;
  constexpr unsigned kWholeRow = (1u << kRuns) - 1;
  for (int y = drawnTop_; y < bottom; ++y) {
    unsigned runs = drawnRuns_[static_cast<std::size_t>(y)];
    std::uint8_t* const row = pixels_.data() + index(0, y);
    if (runs == kWholeRow) {
      std::memset(row, 0, kScreenWidth);
      continue;
    }
    // Each stretch of marked runs at once.
    while (runs != 0) {
      const unsigned first = static_cast<unsigned>(__builtin_ctz(runs));
      const unsigned end = first + static_cast<unsigned>(__builtin_ctz(~(runs >> first)));
      std::memset(row + (first << kRunShift), 0, (end - first) << kRunShift);
      runs &= ~((1u << end) - 1);
    }
  }
  if (drawnTop_ < drawnBottom_) {
    std::fill(drawnRuns_.begin() + drawnTop_, drawnRuns_.begin() + drawnBottom_, 0);
  }
  const int last = std::min(cellsLast_, rows_);
  if (cellsFirst_ <= last) {
    std::fill(cells_.begin() + static_cast<std::ptrdiff_t>(cellIndex(cellsFirst_, 1)),
              cells_.begin() + static_cast<std::ptrdiff_t>(cellIndex(last + 1, 1)), 0);
  }
  drawnTop_ = kNothingDrawnTop, drawnBottom_ = 0;
  cellsFirst_ = kNothingDrawnFirst, cellsLast_ = 0;
}

void Framebuffer::reset(ScreenMode mode) {
  blankDrawn();
  mode_ = mode;
  rows_ = mode == ScreenMode::Text ? 25 : kMostRows;
  // Within the reserved room: growing writes zeros past the old end, shrinking nothing.
  const std::size_t size = static_cast<std::size_t>(width()) * height();
#if defined(__EMSCRIPTEN__)
  // In the page the zeros are copied from a block of them: a copy of bytes is one memcpy,
  // where the vector's fill with a value stays a loop of bytes as the page's layers compile
  // it (a millisecond before the first frame). Never written, the block lies in the zeroed
  // memory; natively the fill is a memset already, and reading the block would fault in its
  // pages.
  static std::array<std::uint8_t, kScreenWidth * kMostRows * kCellHeight> zeros{};
  if (size > pixels_.size()) {
    pixels_.insert(pixels_.end(), zeros.data(), zeros.data() + (size - pixels_.size()));
  } else {
    pixels_.resize(size);
  }
#else
  pixels_.resize(size, 0);
#endif
  cells_.resize(static_cast<std::size_t>(rows_) * kColumns, 0);
  palette = standardPalette();
  cursor = Cursor{};
  ++modeSwitches_;
}

void Framebuffer::clear() {
  blankDrawn();
}

void Framebuffer::scrollRows(int first, int last) {
  if (last < first) return;
  // Cells: only when a cell of rows first..last may hold a character; a band of blank
  // rows scrolls into itself.
  if (cellsFirst_ <= last && cellsLast_ >= first) {
    auto cellsBegin = cells_.begin() + static_cast<std::ptrdiff_t>(cellIndex(first, 1));
    auto cellsEnd = cells_.begin() + static_cast<std::ptrdiff_t>(cellIndex(last + 1, 1));
    std::copy(cellsBegin + kColumns, cellsEnd, cellsBegin);
    std::fill(cellsEnd - kColumns, cellsEnd, 0);
    // What was drawn moves one row up, not above the first row.
    markCellRows(std::max(first, cellsFirst_ - 1), cellsLast_);
  }

  const int top = (first - 1) * kCellHeight, bottom = last * kCellHeight;
  if (drawnTop_ < bottom && drawnBottom_ > top) {
    const std::ptrdiff_t rowBytes = static_cast<std::ptrdiff_t>(kScreenWidth) * kCellHeight;
    auto pixelsBegin = pixels_.begin() + (first - 1) * rowBytes;
    auto pixelsEnd = pixels_.begin() + last * rowBytes;
    std::copy(pixelsBegin + rowBytes, pixelsEnd, pixelsBegin);
    std::fill(pixelsEnd - rowBytes, pixelsEnd, 0);
    // The runs drawn move up with their pixels.
    const auto runsBegin = drawnRuns_.begin() + top, runsEnd = drawnRuns_.begin() + bottom;
    std::copy(runsBegin + kCellHeight, runsEnd, runsBegin);
    std::fill(runsEnd - kCellHeight, runsEnd, 0);
    markRows(std::max(top, drawnTop_ - kCellHeight), drawnBottom_);
  }
}

RgbConverter::RgbConverter(const Palette& palette) {
  for (std::size_t i = 0; i < 16; ++i) {
    const std::uint8_t rgb[3] = {expandComponent(palette[i].r), expandComponent(palette[i].g),
                                 expandComponent(palette[i].b)};
    for (std::size_t at = 0; at < runs_[i].size(); at += 3) std::memcpy(&runs_[i][at], rgb, 3);
  }
}

void RgbConverter::convert(const std::uint8_t* attributes, std::size_t count,
                           std::uint8_t* out) const {
  // Eight pixels at a time while more follow (so that a 4-byte copy stays inside the
  // row): a screen is mostly runs of one color.
  constexpr std::uint64_t kLowBits = 0x0F0F0F0F0F0F0F0Full;
  constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;
  std::size_t i = 0;
  for (; i + 8 < count; i += 8, out += 24) {
    std::uint64_t eight;
    std::memcpy(&eight, attributes + i, 8);
    const std::uint64_t first = attributes[i] & 15u;
    if ((eight & kLowBits) == first * kEveryByte) {
      std::memcpy(out, runs_[first].data(), 24);
    } else {
      for (std::size_t k = 0; k < 8; ++k) {
        std::memcpy(out + 3 * k, runs_[attributes[i + k] & 15].data(), 4);
      }
    }
  }
  for (; i + 1 < count; ++i, out += 3) std::memcpy(out, runs_[attributes[i] & 15].data(), 4);
  if (i < count) std::memcpy(out, runs_[attributes[i] & 15].data(), 3);
}

void RgbConverter::row(const Framebuffer& frame, int y, std::uint8_t* out) const {
  const std::size_t width = static_cast<std::size_t>(frame.width());
  convert(frame.pixels().data() + static_cast<std::size_t>(y) * width, width, out);
}

void toRgb(const Framebuffer& frame, std::uint8_t* out) {
  RgbConverter(frame.palette).convert(frame.pixels().data(), frame.pixels().size(), out);
}

}  // namespace cuchilla

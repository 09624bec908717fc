// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/TextConsole.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/Utf8.h"
#include "display/Font.h"
#include "display/NumberFormat.h"
#include "display/PixelBytes.h"

namespace cuchilla {

namespace {
void illegal() {
  throw FatalError(Fault::IllegalFunctionCall);
}
}  // namespace

TextConsole::TextConsole(Framebuffer& frame, Device& device)
    : frame_(frame), device_(device), font_(Font::embedded()) {
  color_ = frame_.mode() == ScreenMode::Text ? 7 : 15;
}

void TextConsole::setScreenMode(ScreenMode mode) {
  if (mode == frame_.mode()) return;
  frame_.reset(mode);
  row_ = 1;
  column_ = 1;
  color_ = mode == ScreenMode::Text ? 7 : 15;
}

void TextConsole::clearScreen() {
  frame_.clear();
  row_ = 1;
  column_ = 1;
}

void TextConsole::setColor(int color) {
  if (color < 0 || color > 15) illegal();
  color_ = color;
}

void TextConsole::locate(std::optional<int> row, std::optional<int> column) {
  const int r = row.value_or(row_);
  const int c = column.value_or(this->column());
  if (r < 1 || r > lastRow() || c < 1 || c > kColumns) illegal();
  row_ = r;
  column_ = c;
}

namespace {

// The glyph's 16 rows of 8 pixels into the cell at out (its top left pixel): ink where a
// bit is set, 0 elsewhere.
inline void paintGlyph(std::uint8_t* out, const std::uint8_t* glyph, std::uint64_t ink) {
  for (int y = 0; y < kCellHeight; ++y, out += kScreenWidth) {
    const std::uint64_t pixels = spreadBits(glyph[y]) * ink;  // the cell is 8 pixels wide
    std::memcpy(out, &pixels, kCellWidth);
  }
}

}  // namespace

void TextConsole::drawGlyph(int row, int column, char32_t c) {
  const int y0 = (row - 1) * kCellHeight;
  const int x0 = (column - 1) * kCellWidth;
  paintGlyph(frame_.pixelRows(y0, y0 + kCellHeight, x0, x0 + kCellWidth) + x0, font_.glyph(c),
             static_cast<std::uint64_t>(color_ & 15));
  frame_.setCell(row, column, c);
}

void TextConsole::lineEnd() {
  column_ = 1;
  if (row_ == scrollBottom()) {
    frame_.scrollRows(1, scrollBottom());
  } else if (row_ < lastRow()) {
    ++row_;
  }
  // On the last row the cursor goes back to its first column: that row never scrolls.
}

void TextConsole::wrapIfPending() {
  if (column_ > kColumns) lineEnd();
}

void TextConsole::putCharacter(char32_t c) {
  wrapIfPending();
  drawGlyph(row_, column_, c);
  ++column_;
}

std::size_t TextConsole::drawGlyphRun(std::string_view text, std::size_t pos) {
  const auto ink = static_cast<std::uint64_t>(color_ & 15);
  const int y0 = (row_ - 1) * kCellHeight;
  // The row's cells are asked for with no columns, and those the run wrote are marked as
  // drawn once it ends, before anything else happens to the frame.
  const int first = column_;
  std::uint8_t* out = frame_.pixelRows(y0, y0 + kCellHeight, 0, 0) + (column_ - 1) * kCellWidth;
  for (; pos < text.size() && column_ <= kColumns; ++column_, out += kCellWidth) {
    const char32_t c = nextUtf8(text, pos);
    paintGlyph(out, font_.glyph(c), ink);
    frame_.setCell(row_, column_, c);
  }
  frame_.pixelRows(y0, y0 + kCellHeight, (first - 1) * kCellWidth, (column_ - 1) * kCellWidth);
  return pos;
}

void TextConsole::printText(std::string_view text, bool withLineEnd) {
  for (std::size_t pos = 0; pos < text.size();) {
    wrapIfPending();
    pos = drawGlyphRun(text, pos);
  }
  if (withLineEnd) lineEnd();
}

void TextConsole::printNumber(float value) {
  number_.clear();
  appendNumber(number_, value);
  number_ += ' ';
  printText(number_);
}

void TextConsole::printCompactNumber(float value) {
  number_.clear();
  appendCompactNumber(number_, value);
  printText(number_, true);
}

void TextConsole::printUsing(std::string_view pattern, float value, bool withLineEnd) {
  number_.clear();
  appendUsing(number_, pattern, value);
  printText(number_, withLineEnd);
}

void TextConsole::tabTo(int column) {
  if (column < 1 || column > kColumns) illegal();
  if (column_ > column) lineEnd();
  if (column_ < column) spaces(column - column_);
}

void TextConsole::spaces(int count) {
  if (count < 0) illegal();
  // A row's worth of blanks at a time, printed as text.
  static constexpr std::string_view kBlanks =
      "                                                                                ";
  static_assert(kBlanks.size() == kColumns);
  for (; count > 0; count -= kColumns) printText(kBlanks.substr(0, std::min(count, kColumns)));
}

float TextConsole::inputNumber(std::string_view prompt, bool withQuestion) {
  for (;;) {
    printText(prompt);
    if (withQuestion) printText("? ");

    std::u32string line;
    for (;;) {
      frame_.cursor = {true, row_, column(), static_cast<std::uint8_t>(color_)};
      const Key key = readKey();
      if (key == keys::kEnter) break;
      if (key == keys::kBackspace) {
        if (line.empty()) continue;
        line.pop_back();
        // Back over the last echoed character, to the row above if it was on column 1.
        if (column_ > 1) {
          --column_;
        } else if (row_ > 1) {
          --row_;
          column_ = kColumns;
        }
        drawGlyph(row_, column_, ' ');
        continue;
      }
      if (key.extended() || key.code < 32 || key.code == 127) continue;
      if (static_cast<int>(line.size()) >= kMaxLineLength) continue;
      line.push_back(key.code);
      putCharacter(key.code);
    }
    frame_.cursor.visible = false;

    const ParsedLine parsed = parseNumberLine(encodeUtf8(line));
    lineEnd();
    if (parsed.status == ParsedLine::Status::Number) return parsed.value;
    if (parsed.status == ParsedLine::Status::Overflow) printText("Overflow", true);
    printText("Redo from start", true);
  }
}

void TextConsole::present() {
  device_.present(frame_);
}

std::optional<Key> TextConsole::inkey() {
  present();
  return device_.pollKey();
}

Key TextConsole::readKey() {
  present();
  for (;;) {
    if (auto key = device_.waitKey(-1)) return *key;
  }
}

void TextConsole::sound(float hz, float ticks) {
  device_.queueTone(hz, ticks);
}

void TextConsole::reportFatal(Fault fault) {
  const char* message = faultMessage(fault);
  std::fprintf(stderr, "cuchilla: %s\n", message);
  frame_.cursor.visible = false;
  if (color_ == 0) color_ = 15;
  if (column_ != 1) lineEnd();
  printText(message, true);
  waitKey();
}

}  // namespace cuchilla

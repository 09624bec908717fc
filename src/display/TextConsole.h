// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The text console of the emulated screen: two screen modes, the cursor, colors,
// printing of texts and numbers, line input of numbers, keys and tones. Rows and
// columns count from 1: 80 x 25 cells in text mode, 80 x 30 in graphics mode.
//
// Printing draws each glyph into its 8 x 16 cell (foreground in the current color,
// background 0) and records the character in the framebuffer's text grid. A line end
// on the last row but one (24 in text mode, 29 in graphics mode) scrolls the rows
// above it; the last row never scrolls.
#include <optional>
#include <string>
#include <string_view>

#include "common/Fault.h"
#include "platform/Device.h"
#include "platform/Framebuffer.h"

namespace cuchilla {

class Font;

class TextConsole {
 public:
  TextConsole(Framebuffer& frame, Device& device);

  Framebuffer& frame() { return frame_; }
  const Framebuffer& frame() const { return frame_; }
  Device& device() { return device_; }

  // A real switch clears the screen, homes the cursor and restores the standard palette
  // and the mode's default color (7 in text mode, 15 in graphics mode); switching to the
  // mode already in force changes nothing.
  void setScreenMode(ScreenMode mode);
  // Blanks text and pixels; cursor to row 1, column 1.
  void clearScreen();

  void setColor(int color);  // 0..15, else fatal "Illegal function call"
  int color() const { return color_; }

  // Moves the cursor; an omitted row or column stays. Off the screen: fatal.
  void locate(std::optional<int> row, std::optional<int> column);
  int row() const { return row_; }
  int column() const { return column_ > kColumns ? kColumns : column_; }

  // UTF-8 text at the cursor, with or without a line end.
  void printText(std::string_view text, bool lineEnd = false);
  void lineEnd();
  // Free format: formatNumber's text and one trailing blank.
  void printNumber(float value);
  // The free-format text without either blank, then a line end.
  void printCompactNumber(float value);
  // A pattern with one "#" field (see formatUsing).
  void printUsing(std::string_view pattern, float value, bool lineEnd = false);
  // To column n of this row; on the next row if already past it.
  void tabTo(int column);
  void spaces(int count);
  // A character that a drawing (not the font) shows in the cell (row, column), recorded in
  // the text grid as a printed one is, so that the screen's text holds it; the pixels stay
  // the drawing's and the cursor stays where it is.
  void recordDrawnCharacter(int row, int column, char32_t c) { frame_.setCell(row, column, c); }

  // Prints the prompt and "? " (unless withQuestion is false), reads a line up to Enter
  // with echo and Backspace, ends the line and returns its number (0 for an empty line).
  // A line that is not one number prints "Redo from start" ("Overflow" before it when the
  // number overflows) and asks again with the same prompt.
  float inputNumber(std::string_view prompt, bool withQuestion = true);

  // The key waiting in the keyboard buffer, taken; nothing when none waits. Never blocks.
  std::optional<Key> inkey();
  // Blocks until a key arrives and takes it (the program's "poll inkey until a key").
  Key readKey();
  // Blocks until a key arrives and drops it.
  void waitKey() { readKey(); }

  // A tone of hz for ticks clock ticks (18.2 per second), after the tones before it.
  void sound(float hz, float ticks);

  // The fatal report: the message on the screen and on standard error, then a key.
  void reportFatal(Fault fault);

  // Characters of a line of input at most.
  static constexpr int kMaxLineLength = 255;

 private:
  int lastRow() const { return frame_.rows(); }
  int scrollBottom() const { return frame_.rows() - 1; }
  void putCharacter(char32_t c);
  void wrapIfPending();
  void drawGlyph(int row, int column, char32_t c);
  // Draws the characters of text from pos that fit on the cursor's row, in one run along
  // it, and returns the position after them; a wrap is left pending until another
  // character comes. Out of line, as the other pixel loops are, for the fuzzers' coverage
  // to leave it aside.
  [[gnu::noinline]] std::size_t drawGlyphRun(std::string_view text, std::size_t pos);
  void present();

  Framebuffer& frame_;
  Device& device_;
  const Font& font_;
  std::string number_;  // the text of the number being printed, kept for its room
  int color_ = 7;
  int row_ = 1;
  int column_ = 1;  // 81 after a character was printed in column 80: the wrap is pending
};

}  // namespace cuchilla

// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "display/Font.h"
#include "display/TextConsole.h"
#include "platform/NullDevice.h"
#include "platform/ScreenText.h"
#include "support/Harness.h"

namespace cuchilla {
namespace {

using testing::Harness;

TEST(TextConsole, StartsOnTheTextScreenAndModeSwitchesResetItsState) {
  Harness h("");
  EXPECT_EQ(h.frame.mode(), ScreenMode::Text);
  EXPECT_EQ(h.frame.rows(), 25);
  EXPECT_EQ(h.console.color(), 7);
  h.console.setScreenMode(ScreenMode::Graphics);
  EXPECT_EQ(h.frame.rows(), 30);
  EXPECT_EQ(h.console.color(), 15);
  h.console.setColor(3);
  h.console.locate(10, 10);
  h.frame.palette[3] = {1, 2, 3};
  h.console.setScreenMode(ScreenMode::Graphics);  // already in force: nothing happens
  EXPECT_EQ(h.console.color(), 3);
  EXPECT_EQ(h.console.row(), 10);
  EXPECT_EQ(h.frame.palette[3], (Rgb6{1, 2, 3}));
  h.console.setScreenMode(ScreenMode::Text);
  EXPECT_EQ(h.frame.palette, standardPalette());
  EXPECT_EQ(h.console.row(), 1);
  EXPECT_EQ(h.console.color(), 7);
}

TEST(TextConsole, PrintingDrawsGlyphsInTheColorOnBlack) {
  Harness h("");
  h.console.setScreenMode(ScreenMode::Graphics);
  h.graphics.drawLine({0, 0}, {15, 15}, 12, LineKind::FilledBox);
  h.console.setColor(14);
  h.console.printText("Á");
  EXPECT_EQ(h.frame.cell(1, 1), U'Á');
  int ink = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) {
      const int p = h.frame.pixel(x, y);
      EXPECT_TRUE(p == 0 || p == 14);
      ink += p == 14;
    }
  EXPECT_GT(ink, 10);
  EXPECT_EQ(h.frame.pixel(8, 0), 12);  // the next cell keeps its graphics
}

TEST(TextConsole, LineEndScrollsAboveTheLastRowWhichNeverScrolls) {
  Harness h("");
  h.console.setScreenMode(ScreenMode::Graphics);
  h.console.locate(1, 1);
  h.console.printText("first");
  h.console.locate(30, 1);
  h.console.printText("bottom");
  h.console.locate(29, 1);
  h.console.printText("line", true);
  EXPECT_EQ(h.console.row(), 29);
  EXPECT_EQ(h.cells(28, 1, 4), "line");
  EXPECT_EQ(h.cells(1, 1, 5), "     ");
  EXPECT_EQ(h.cells(30, 1, 6), "bottom");
  // Text mode: the scroll happens on row 24.
  Harness text("");
  text.console.locate(24, 1);
  text.console.printText("x", true);
  EXPECT_EQ(text.console.row(), 24);
  EXPECT_EQ(text.cells(23, 1, 1), "x");
}

// The console's printing as its rules read, one character at a time: each cell holds the
// character and color last printed in it, a wrap waits for the next character, a line end
// on the last row but one scrolls the rows above it and the last row never scrolls.
struct PrintModel {
  struct Cell {
    char32_t c = 0;
    int color = 0;
  };
  int rows = 25, row = 1, column = 1;
  std::vector<Cell> cells = std::vector<Cell>(30 * 80);

  Cell& at(int r, int c) { return cells[static_cast<std::size_t>((r - 1) * 80 + c - 1)]; }
  void lineEnd() {
    column = 1;
    if (row == rows - 1) {
      for (int r = 1; r < row; ++r)
        for (int c = 1; c <= 80; ++c) at(r, c) = at(r + 1, c);
      for (int c = 1; c <= 80; ++c) at(row, c) = {};
    } else if (row < rows) {
      ++row;
    }
  }
  void print(std::u32string_view text, int color) {
    for (const char32_t ch : text) {
      if (column > 80) lineEnd();
      at(row, column++) = {ch, color};
    }
  }
  // Every pixel and cell of the frame as the font's bits give them.
  void expectFrame(const Framebuffer& frame, const std::string& what) {
    const Font& font = Font::embedded();
    for (int r = 1; r <= rows; ++r)
      for (int c = 1; c <= 80; ++c) {
        const Cell& cell = at(r, c);
        ASSERT_EQ(frame.cell(r, c), cell.c) << what << ": cell " << r << "," << c;
        const std::uint8_t* glyph = font.glyph(cell.c);
        for (int y = 0; y < 16; ++y)
          for (int x = 0; x < 8; ++x) {
            const int ink = cell.c != 0 && (glyph[y] >> (7 - x) & 1) ? cell.color : 0;
            ASSERT_EQ(frame.pixel((c - 1) * 8 + x, (r - 1) * 16 + y), ink)
                << what << ": cell " << r << "," << c << " pixel " << x << "," << y;
          }
      }
  }
};

TEST(TextConsole, PrintedTextsBlanksAndTabsGiveTheFontsPixelsCellByCell) {
  // Texts of every length up to more than two rows, with multi-byte characters, a
  // character the font lacks and bytes that are no UTF-8 (each shown as U+FFFD).
  const std::string pieces[] = {"a",    "Ñ",    "«»", " ",          "Å",
                                "\xff", "\xc3", "☃",  "0123456789", "Diámetro del Espejo ...... "};
  for (const ScreenMode mode : {ScreenMode::Text, ScreenMode::Graphics}) {
    std::mt19937 random(mode == ScreenMode::Text ? 3 : 4);
    NullDevice device;
    Framebuffer frame;
    TextConsole console(frame, device);
    console.setScreenMode(mode);
    PrintModel model;
    model.rows = frame.rows();
    for (int step = 0; step < 300; ++step) {
      std::string text;
      const int count = static_cast<int>(random() % 12);
      for (int i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
      const int color = static_cast<int>(random() % 16);
      console.setColor(color);
      if (random() % 4 == 0) {
        const int row = 1 + static_cast<int>(random() % static_cast<unsigned>(model.rows));
        const int column = 1 + static_cast<int>(random() % 80);
        console.locate(row, column);
        model.row = row, model.column = column;
      }
      const bool withLineEnd = random() % 3 == 0;
      switch (random() % 5) {
        case 0: {  // blanks, up to more than two rows of them
          const int count = static_cast<int>(random() % 200);
          console.spaces(count);
          model.print(std::u32string(static_cast<std::size_t>(count), U' '), color);
          break;
        }
        case 1: {
          const int column = 1 + static_cast<int>(random() % 80);
          console.tabTo(column);
          if (model.column > column) model.lineEnd();
          while (model.column < column) model.print(U" ", color);
          break;
        }
        default:
          console.printText(text, withLineEnd);
          model.print(decodeUtf8(text), color);
          if (withLineEnd) model.lineEnd();
      }
      ASSERT_EQ(console.row(), model.row) << "step " << step;
      ASSERT_EQ(console.column(), std::min(model.column, 80)) << "step " << step;
      if (step % 10 == 9) {
        ASSERT_NO_FATAL_FAILURE(model.expectFrame(frame, "step " + std::to_string(step)));
      }
    }
  }
}

// Every character the font has a glyph for, printed, is itself in the screen's text (the
// snapshot's .txt, the page's copied text); so is a drawn one the grid records.
TEST(TextConsole, EveryCharacterShownIsItselfInTheScreenText) {
  const Font& font = Font::embedded();
  std::u32string shown;
  for (char32_t c = 1; c <= 0x10FFFF; ++c) {
    if ((c < 0xD800 || c > 0xDFFF) && font.has(c)) shown += c;
  }
  ASSERT_GT(shown.size(), 256u);
  NullDevice device;
  Framebuffer frame;
  TextConsole console(frame, device);
  console.setScreenMode(ScreenMode::Graphics);
  const std::size_t perScreen = static_cast<std::size_t>(frame.rows() - 1) * kColumns;
  for (std::size_t first = 0; first < shown.size(); first += perScreen) {
    const std::u32string part = shown.substr(first, perScreen);
    console.clearScreen();
    console.printText(encodeUtf8(part));
    console.recordDrawnCharacter(frame.rows(), 1, U'λ');
    console.recordDrawnCharacter(frame.rows(), 2, U'↕');
    const std::string text = textSnapshot(frame);
    std::u32string expected = part + std::u32string(perScreen - part.size(), U' ') + U"λ↕";
    expected += std::u32string(kColumns - 2, U' ');
    std::u32string got = decodeUtf8(text);
    std::erase(got, U'\n');
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i], expected[i]) << "U+" << std::hex << static_cast<unsigned>(expected[i])
                                     << " reads as U+" << static_cast<unsigned>(got[i]);
    }
  }
}

TEST(TextConsole, EightyCharactersThenALineEndMakeOneLine) {
  Harness h("");
  h.console.locate(3, 1);
  h.console.printText(std::string(80, 'a'), true);
  EXPECT_EQ(h.console.row(), 4);
  h.console.printText(std::string(81, 'b'));
  EXPECT_EQ(h.console.row(), 5);
  EXPECT_EQ(h.cells(5, 1, 2), "b ");
}

TEST(TextConsole, TabToAndSpaces) {
  Harness h("");
  h.console.printText("abc");
  h.console.tabTo(10);
  EXPECT_EQ(h.console.column(), 10);
  h.console.tabTo(5);  // already past: next row
  EXPECT_EQ(h.console.row(), 2);
  EXPECT_EQ(h.console.column(), 5);
  h.console.spaces(6);
  EXPECT_EQ(h.console.column(), 11);
}

TEST(TextConsole, NumbersInFreeFormat) {
  Harness h("");
  h.console.printNumber(1785.714f);
  h.console.printText("|");
  h.console.printNumber(-0.5f);
  h.console.printText("|");
  EXPECT_EQ(h.cells(1, 1, 16), " 1785.714 |-.5 |");
  h.console.locate(2, 1);
  h.console.printCompactNumber(40);
  h.console.printCompactNumber(-3);
  EXPECT_EQ(h.cells(2, 1, 3), "40 ");
  EXPECT_EQ(h.cells(3, 1, 3), "-3 ");
  EXPECT_EQ(h.console.row(), 4);
}

struct IllegalCase {
  const char* what;
  void (*call)(TextConsole&);
};

class ConsoleFaults : public ::testing::TestWithParam<IllegalCase> {};

TEST_P(ConsoleFaults, AreIllegalFunctionCalls) {
  Harness h("");
  try {
    GetParam().call(h.console);
    FAIL() << GetParam().what;
  } catch (const FatalError& e) {
    EXPECT_EQ(e.fault(), Fault::IllegalFunctionCall) << GetParam().what;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleFaults,
    ::testing::Values(IllegalCase{"row 0", [](TextConsole& c) { c.locate(0, 1); }},
                      IllegalCase{"row 26 in text mode", [](TextConsole& c) { c.locate(26, 1); }},
                      IllegalCase{"column 81", [](TextConsole& c) { c.locate(1, 81); }},
                      IllegalCase{"column 0", [](TextConsole& c) { c.locate(std::nullopt, 0); }},
                      IllegalCase{"color 16", [](TextConsole& c) { c.setColor(16); }},
                      IllegalCase{"tab 0", [](TextConsole& c) { c.tabTo(0); }}));

// What a typed line leaves: the value, and the rows the console printed.
struct LineCase {
  const char* keys;
  float value;
  const char* row2;  // the row after the first prompt ("" when the line was taken)
};

class InputNumber : public ::testing::TestWithParam<LineCase> {};

TEST_P(InputNumber, TakesOneNumberOrAsksAgain) {
  const LineCase& c = GetParam();
  Harness h(c.keys);
  EXPECT_EQ(h.console.inputNumber("N"), c.value);
  EXPECT_EQ(testing::slice(h.row(2), 0, std::string(c.row2).size()), c.row2);
}

INSTANTIATE_TEST_SUITE_P(Lines, InputNumber,
                         ::testing::Values(LineCase{"\n", 0, ""}, LineCase{"  12.5  \n", 12.5f, ""},
                                           LineCase{"-.5\n", -0.5f, ""},
                                           LineCase{"1E3\n", 1000, ""},
                                           LineCase{"1,2\n7\n", 7, "Redo from start"},
                                           LineCase{"abc\n7\n", 7, "Redo from start"},
                                           LineCase{"1e40\n7\n", 7, "Overflow"},
                                           LineCase{"12{Backspace}{Backspace}3{Left}{F2}\n", 3, ""},
                                           LineCase{"{Backspace}4\n", 4, ""}));

TEST(InputNumberScreen, EchoesPromptAndRedoOnTheRowsBelow) {
  Harness h("1,2\n1e40\n5\n");
  h.console.locate(3, 1);
  EXPECT_EQ(h.console.inputNumber("Valor "), 5);
  EXPECT_EQ(h.cells(3, 1, 11), "Valor ? 1,2");
  EXPECT_EQ(h.cells(4, 1, 15), "Redo from start");
  EXPECT_EQ(h.cells(5, 1, 12), "Valor ? 1e40");
  EXPECT_EQ(h.cells(6, 1, 8), "Overflow");
  EXPECT_EQ(h.cells(7, 1, 15), "Redo from start");
  EXPECT_EQ(h.cells(8, 1, 9), "Valor ? 5");
  EXPECT_EQ(h.console.row(), 9);
  EXPECT_FALSE(h.frame.cursor.visible);
}

TEST(InputNumberScreen, LongLinesWrapAndStopAt255Characters) {
  // "5" and 254 blanks fill the line; the "7" after them is not taken.
  Harness h("5" + std::string(254, ' ') + "7\n");
  h.console.setScreenMode(ScreenMode::Graphics);
  h.console.locate(28, 1);
  EXPECT_EQ(h.console.inputNumber(" Y = ", false), 5);
  // 5 + 255 characters echoed from row 28 wrapped onto row 29, scrolling the screen.
  EXPECT_EQ(h.console.row(), 29);
  EXPECT_EQ(h.cells(28, 1, 20), std::string(20, ' '));
  EXPECT_EQ(h.cells(25, 1, 6), " Y = 5");
}

TEST(FatalReport, ShowsTheMessageAndWaitsForAKey) {
  Harness h("x");
  h.console.setScreenMode(ScreenMode::Graphics);
  h.console.locate(5, 10);
  h.console.printText("abc");
  h.console.reportFatal(Fault::DivisionByZero);
  EXPECT_EQ(h.cells(6, 1, 16), "Division by zero");
}

}  // namespace
}  // namespace cuchilla

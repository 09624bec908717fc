// SPDX-License-Identifier: GPL-3.0-or-later
// The helpers every phase shares: centered texts and the input row.
#include <gtest/gtest.h>

#include "common/Utf8.h"
#include "session/CenteredText.h"
#include "session/InputRow.h"
#include "support/Harness.h"

namespace cuchilla {
namespace {

using testing::Harness;

TEST(PrintCentered, ColumnsRoundHalvesToEven) {
  EXPECT_EQ(centeredColumn(14), 34);
  EXPECT_EQ(centeredColumn(31), 26);
  EXPECT_EQ(centeredColumn(34), 24);
  EXPECT_EQ(centeredColumn(32), 25);
  EXPECT_EQ(centeredColumn(1), 40);  // 40.5 goes to 40
}

TEST(PrintCentered, CountsCharactersNotBytes) {
  // Accented letters, a four-byte character and malformed bytes, each one column wide as
  // the console prints them.
  const struct {
    std::string text;
    int column;
  } cases[] = {
      {"MENU", 39},              // 4 characters
      {"Óptica ñ", 37},          // 8 characters in 10 bytes
      {"\xF0\x9F\x94\xAD", 40},  // one character in 4 bytes
      {"a\xFF\xC3"
       "b",
       39},  // two malformed bytes: 4 characters
  };
  for (const auto& c : cases) {
    Harness h("");
    printCentered(h.console, 5, c.text);
    EXPECT_EQ(h.console.column(), c.column + static_cast<int>(decodeUtf8(c.text).size())) << c.text;
    EXPECT_EQ(static_cast<int>(countUtf8(c.text)), static_cast<int>(decodeUtf8(c.text).size()))
        << c.text;
  }
}

TEST(TrimSpaces, RemovesOnlyBlanksAtTheEnds) {
  EXPECT_EQ(trimSpaces(""), "");
  EXPECT_EQ(trimSpaces("   "), "");
  EXPECT_EQ(trimSpaces(" 7.5"), "7.5");
  EXPECT_EQ(trimSpaces("  a b  "), "a b");
  EXPECT_EQ(trimSpaces("\t5 "), "\t5");
}

TEST(ClearInputLine, BlanksColumnsOneTo79OfTheInputRow) {
  for (bool onGraph : {false, true}) {
    Harness h("");
    h.console.setScreenMode(ScreenMode::Graphics);
    const int row = onGraph ? 28 : 25;
    h.console.locate(row, 1);
    h.console.printText(std::string(80, 'x'));
    clearInputLine(h.console, onGraph);
    EXPECT_EQ(h.row(row), std::string(79, ' ') + "x");
    EXPECT_EQ(h.console.row(), row);
    EXPECT_EQ(h.console.column(), 1);
  }
}

}  // namespace
}  // namespace cuchilla

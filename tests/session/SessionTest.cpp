// The helpers every phase shares: centered texts and the input row.
#include <gtest/gtest.h>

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

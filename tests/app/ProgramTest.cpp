// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "app/MainMenu.h"
#include "app/Program.h"
#include "app/RunReduction.h"
#include "entry/Readings.h"
#include "reduction/Reduction.h"
#include "support/Harness.h"

namespace cuchilla {
namespace {

using testing::Harness;
using testing::runUntilScriptEnds;
using testing::slice;
using testing::snapRow;

TEST(Introduction, FillsTwentyOneLinesAndEndsOnAnyKey) {
  Harness h("{F5}");
  showIntroduction(h.console);
  EXPECT_EQ(h.row(1), std::string(80, ' '));
  EXPECT_EQ(slice(h.row(3), 0, 23), "        P R O G R A M A");
  EXPECT_EQ(slice(h.row(5), 0, 30), "        para el control, en fa");
  EXPECT_EQ(slice(h.row(13), 0, 64),
            "        El mismo da la precisión del espejo por Lambda = 5600 Å,");
  EXPECT_EQ(slice(h.row(20), 14, 8), "cuchilla");
  EXPECT_EQ(slice(h.row(21), 19, 9), "reducción");
  EXPECT_EQ(h.console.row(), 22);
  // Colors: the title light green, the text light grey, the credits yellow.
  auto inkOfRow = [&](int row) {
    for (int y = (row - 1) * 16; y < row * 16; ++y)
      for (int x = 0; x < 640; ++x)
        if (h.frame.pixel(x, y)) return static_cast<int>(h.frame.pixel(x, y));
    return 0;
  };
  EXPECT_EQ(inkOfRow(3), 10);
  EXPECT_EQ(inkOfRow(5), 7);
  EXPECT_EQ(inkOfRow(20), 14);
}

TEST(Introduction, KeyOnlyEndsTheWait) {
  Harness h("7{snap first}");
  runUntilScriptEnds([&] { runProgram(h.session); });
  EXPECT_EQ(snapRow(h.dir, "first", 25), "      Diámetro espejo = mm. ? " + std::string(50, ' '));
}

// A session after its first readings: the magnification prompt is next.
Harness& readyForMagnification(Harness& h) {
  h.console.setScreenMode(ScreenMode::Graphics);
  h.test.setup = {200, 1000, 0, 4.07f, 3, -1};
  h.test.zones(1, OuterRadius) = 40;
  h.test.zones(2, OuterRadius) = 70;
  h.test.zones(3, OuterRadius) = 100;
  h.test.zones(2, ObservedReading) = 1.2f;
  h.test.zones(3, ObservedReading) = 2.6f;
  h.test.wavesPerMm = kWavesPerMm;
  return h;
}

TEST(TypeAhead, OneKeyTypedDuringTheReductionIsDropped) {
  Harness h("\n{ahead}3{/ahead}{snap menu}");
  readyForMagnification(h);
  enterYMagnification(h.session);
  runReduction(h.session);
  EXPECT_EQ(h.test.lambdaFraction, 3.4f);
  runUntilScriptEnds([&] { mainMenu(h.session); });
  EXPECT_EQ(slice(snapRow(h.dir, "menu", 3), 33, 14), "Menú Principal");
}

TEST(TypeAhead, TheSecondKeyReachesTheMenu) {
  Harness selects("\n{ahead}x3{/ahead}");
  readyForMagnification(selects);
  enterYMagnification(selects.session);
  runReduction(selects.session);
  EXPECT_EQ(mainMenu(selects.session), 3);

  Harness rejects("\n{ahead}{Esc}x4{/ahead}");
  readyForMagnification(rejects);
  enterYMagnification(rejects.session);
  runReduction(rejects.session);
  EXPECT_EQ(mainMenu(rejects.session), 4);
  EXPECT_EQ(rejects.tones(), "500 4\n");
}

TEST(RunReduction, ShowsTheNoticeOnTheInputRow) {
  for (bool onGraph : {false, true}) {
    Harness h("\n");
    readyForMagnification(h);
    h.test.onGraphScreen = onGraph;
    enterYMagnification(h.session);
    runReduction(h.session);
    EXPECT_EQ(slice(h.row(onGraph ? 28 : 25), 0, 20), "Cálculos en curso...");
    EXPECT_EQ(h.console.color(), 7);
  }
}

// Whole runs through the phase loop, checking where each menu choice leads.
TEST(PhaseLoop, ChoicesRerunTheirPhases) {
  const std::string start = "\n200\n1000\n3\n-1\n40\n70\n100\n0\n1.2\n2.6\n\n";
  // Choice 2, a key, an empty magnification: the reduction again and the menu.
  Harness graph(start + "2x\n{snap again}1{snap table}x5");
  runProgram(graph.session);
  EXPECT_EQ(slice(snapRow(graph.dir, "again", 3), 33, 14), "Menú Principal");
  EXPECT_EQ(graph.test.yMagnification, 1);

  // After the graph, new readings are asked on row 28; after new parameters on row 25.
  Harness rows(start + "2x\n3{snap readings}0\n1\n2\n4\n4{snap parameters}");
  runUntilScriptEnds([&] { runProgram(rows.session); });
  EXPECT_EQ(slice(snapRow(rows.dir, "readings", 28), 0, 27), "      DRO1 zona  1 = mm. ? ");
  EXPECT_EQ(rows.test.yMagnification, 4);
  EXPECT_EQ(rows.test.zones(3, ObservedReading), 2);
  EXPECT_EQ(slice(snapRow(rows.dir, "parameters", 25), 0, 30), "      Diámetro espejo = mm. ? ");
}

TEST(PhaseLoop, FewerZonesLeaveTheOldRowsAlone) {
  Harness h(
      "\n200\n1000\n5\n-1\n\n\n\n\n\n1\n2\n3\n4\n5\n\n"
      "4200\n1000\n2\n-1\n\n\n0\n1\n\n5");
  runProgram(h.session);
  EXPECT_EQ(h.test.setup.zoneCount, 2);
  EXPECT_EQ(h.test.zones(5, ObservedReading), 5);
  EXPECT_EQ(h.test.zones(3, OuterRadius), 74);
}

}  // namespace
}  // namespace cuchilla

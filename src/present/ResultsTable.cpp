// SPDX-License-Identifier: GPL-3.0-or-later
#include "present/ResultsTable.h"

#include <algorithm>
#include <cmath>

#include "common/Single.h"

namespace cuchilla {

float tableValue(float value) {
  return toSingle(std::floor(static_cast<Extended>(value) * 1000 + 0.5f) / 1000);
}

void showResultsTable(Session& session) {
  TextConsole& console = session.console;
  GraphicsScreen& graphics = session.graphics;
  const MirrorTest& test = session.test;
  console.clearScreen();

  console.setColor(10);
  graphics.drawLine({10, 174}, {239, -8}, -1, LineKind::Box);
  graphics.drawLine({10, 83}, {239, 83});

  const int shownZones = std::min(test.zoneCount(), 10);
  struct Block {
    int headerRow;
    int firstColumn;  // table column of the block's first column
  };
  for (const Block block : {Block{2, 1}, Block{16, 7}}) {
    for (int k = 1; k <= 6; ++k) {
      const int column = block.firstColumn + k - 1;
      const int textColumn = 11 * k - 3;
      console.setColor(14);
      console.locate(block.headerRow, textColumn);
      console.printText(columnHeaders[column - 1], true);
      console.setColor(7);
      for (int zone = 1; zone <= shownZones; ++zone) {
        const float value = column == CorrectionColumn ? test.correction : test.zones(zone, column);
        console.locate(block.headerRow + 1 + zone, textColumn);
        console.printUsing("###.###", tableValue(value), true);
      }
    }
  }
  waitAnyKey(session);
}

}  // namespace cuchilla

// SPDX-License-Identifier: GPL-3.0-or-later
#include "entry/ZoneRadii.h"

#include <cmath>

#include "common/Single.h"
#include "entry/MirrorParameters.h"
#include "session/EntryFrame.h"
#include "session/InputRow.h"

namespace cuchilla {

void enterZoneRadii(Session& session) {
  TextConsole& console = session.console;
  MirrorTest& test = session.test;
  const int count = test.zoneCount();
  const float diameter = test.setup.diameter;

  console.locate(5, 15);
  console.setColor(14);
  console.printText("Radios externos aconsejados:", true);
  console.setColor(7);
  for (int i = 1; i <= count; ++i) {
    console.locate(i + 7, 14);
    console.printText(" Zona ");
    console.printUsing("##", static_cast<float>(i));
    console.printText(":  mm.");
    console.printUsing("###", suggestedOuterRadius(i, count, diameter), true);
  }
  console.locate(20, 4);
  console.printText(" ( Para introducir estos valores digitar");
  console.printNumber(test.setup.zoneCount);
  console.printText("veces ENTER )", true);
  drawEntryFrame(session.graphics);

  for (int i = 1; i <= count; ++i) {
    clearInputLine(console, test.onGraphScreen);
    console.printText("      Radio ext. zona ");
    console.printNumber(static_cast<float>(i));
    console.printText("= mm. ");
    float& radius = test.zones(i, OuterRadius);
    radius = console.inputNumber("");
    if (radius == 0) radius = suggestedRadiusTaken(i, count, diameter);
  }
}

}  // namespace cuchilla

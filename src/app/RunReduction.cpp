// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/RunReduction.h"

#include "reduction/Reduction.h"
#include "session/InputRow.h"

namespace cuchilla {

void runReduction(Session& session) {
  TextConsole& console = session.console;
  console.clearScreen();
  console.setColor(14);
  clearInputLine(console, session.test.onGraphScreen);
  console.printText("Cálculos en curso...", true);
  console.setColor(7);

  reduce(session.test);
  if (session.reduced) session.reduced(session.test);

  console.inkey();  // a keystroke typed ahead is taken and dropped
}

}  // namespace cuchilla

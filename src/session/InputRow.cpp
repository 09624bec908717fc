// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/InputRow.h"

#include <string>

namespace cuchilla {

void clearInputLine(TextConsole& console, bool onGraphScreen) {
  const int row = inputRow(onGraphScreen);
  console.locate(row, 1);
  console.printText(std::string(79, ' '), true);
  console.locate(row, 1);
}

}  // namespace cuchilla

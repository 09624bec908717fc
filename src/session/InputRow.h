// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The input row: where every prompt of the entry phases and the graph stands.
#include "display/TextConsole.h"

namespace cuchilla {

// The row every prompt stands on: 28 once the graph screen has been shown, else 25.
inline int inputRow(bool onGraphScreen) {
  return onGraphScreen ? 28 : 25;
}

// Blanks columns 1 to 79 of the input row and leaves the cursor at its column 1.
void clearInputLine(TextConsole& console, bool onGraphScreen);

}  // namespace cuchilla

// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/EntryFrame.h"

namespace cuchilla {

void drawEntryFrame(GraphicsScreen& graphics) {
  graphics.drawString("B m16,16 c10 Nr475 d320 r475 u320");
}

}  // namespace cuchilla

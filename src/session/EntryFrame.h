// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "display/GraphicsScreen.h"

namespace cuchilla {

// The color-10 rectangle around the entry lists, pixel corners (16, 16) and (491, 336).
void drawEntryFrame(GraphicsScreen& graphics);

}  // namespace cuchilla

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one program-wide record: the data of the Foucault test (setup, zone table,
// constants and results of the reduction) plus the state the screens share. Every
// field starts at zero; nothing is ever reset as a whole.
#include "display/GraphicsScreen.h"
#include "reduction/FoucaultTest.h"

namespace cuchilla {

struct MirrorTest : FoucaultTest {
  ImageBuffer titleImage;      // the captured 301 x 301 title picture (45756 bytes)
  Tile lightCheckerTile;       // fill pattern of the mirror blank's rim, set once
  bool onGraphScreen = false;  // input row 28 when true, 25 when false
};

}  // namespace cuchilla

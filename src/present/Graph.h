// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include "session/Session.h"

namespace cuchilla {

// A lambda in color 14, 8 pixels wide and 10 high, drawn after a move prefix such as
// "BM 35,114" that puts the pen where it goes: from the pen at (x, y) its pixels are
// x - 2 to x + 5 and y to y + 9.
inline constexpr const char* lambdaGlyph =
    "c14 r1 d1 l2 bd1 br2 r1 d3 l1 g3 d1 br6 r1 u1 l1 u2 g1 u3 h2 d1";
// A vertical double-headed arrow in color 14 on pixel columns 33 to 37, rows 160 to 178:
// the text grid holds it as U+2195 in row 11, column 5, the cell of its middle.
inline constexpr const char* scaleArrow = "c14 BM 35,178  E2 L4 F2 U18 G2 R4 H1";

// The surface profile from the center to the edge with its hatch, grid, zone boundaries,
// labels, header and error line, the ten tones, then a key. The graph stays on the screen.
void showGraph(Session& session);

// The text column of the label of an outer radius on row 2: x / 3.2 - L + 2 rounded, x the
// radius on the graph and L the length of its free-format text; moved to the nearest
// column where the label fits whole on the 80 columns.
int labelColumn(float outerRadius, float graphXScale);

}  // namespace cuchilla

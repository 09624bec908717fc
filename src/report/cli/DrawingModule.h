// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Opens the drawing module (report/drawing/DrawingPort.h) at the first drawing: beside the
// program (the build tree), then in LIBDIR/cuchilla relative to it (installed).
#include "report/drawing/DrawingPort.h"

namespace cuchilla::report {

// The module's functions; throws std::runtime_error (a translated message naming what is
// missing) when the module or the libraries it needs cannot be loaded.
const DrawingPort& drawingModule();

// Frees the drawing libraries' caches, when the module was opened; called once, at the
// program's end (so that leak checkers see a clean exit).
void releaseDrawingModule();

}  // namespace cuchilla::report

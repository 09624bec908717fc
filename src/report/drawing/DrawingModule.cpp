// SPDX-License-Identifier: GPL-3.0-or-later
// The module's one exported function: the table of the drawings.
#include "report/drawing/Drawing.h"
#include "report/drawing/DrawingPort.h"
#include "report/drawing/HistoryPlot.h"
#include "report/drawing/MapPlot.h"
#include "report/drawing/Mask.h"
#include "report/drawing/Plot.h"

extern "C" __attribute__((visibility("default"))) const cuchilla::report::DrawingPort*
cuchillaReportDrawing() {
  using namespace cuchilla::report;
  static const DrawingPort port{kDrawingPortVersion, writePlot,        drawMask,
                                writeHistoryPlot,    writeComparePlot, releaseDrawingCaches,
                                writeMapPlot};
  return &port;
}

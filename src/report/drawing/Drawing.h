// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One cairo surface per output file, chosen by the file's extension: .pdf and .svg (sizes
// in points, so a page prints at true size) or .png (one pixel a point). The file is drawn
// in memory and written whole (platform/WholeFile) once it is complete.
#include <cairo.h>

#include <string>

#include "report/drawing/DrawingPort.h"
#include "report/writers/OutputFile.h"

namespace cuchilla::report {

class Drawing {
 public:
  // Throws std::runtime_error when the surface cannot be made.
  Drawing(const std::string& path, double widthPoints, double heightPoints);
  ~Drawing();
  Drawing(const Drawing&) = delete;
  Drawing& operator=(const Drawing&) = delete;

  cairo_t* cr() const { return cr_; }
  // Ends the page and starts the next, of the same size (PDF only).
  void nextPage();
  // Writes the file; throws std::runtime_error naming it and the reason when that fails.
  void finish();

 private:
  std::string path_;
  DrawingKind kind_ = DrawingKind::Pdf;
  std::string bytes_;  // the PDF or SVG as cairo writes it
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
};

// Text helpers: draws `text` with its reference point at (x, y); align 0 left, 0.5 centred,
// 1 right.
void drawText(cairo_t* cr, double x, double y, const std::string& text, double align = 0);

// The PNG of an RGB24 image surface, encoded as the saved screens are (platform/snapshot:
// no row filter, the fastest compression), not by cairo, whose libpng tries every filter
// on every row at the default level.
std::string encodePng(cairo_surface_t* image);

// Frees the caches cairo and fontconfig keep for the life of the process; called once, at
// the program's end, after the last drawing (so that leak checkers see a clean exit).
void releaseDrawingCaches();

}  // namespace cuchilla::report

// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/drawing/Drawing.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <stdexcept>

namespace cuchilla::report {

bool drawingKind(const std::string& path, DrawingKind& kind) {
  const auto dot = path.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  if (ext == "pdf") {
    kind = DrawingKind::Pdf;
  } else if (ext == "svg") {
    kind = DrawingKind::Svg;
  } else if (ext == "png") {
    kind = DrawingKind::Png;
  } else {
    return false;
  }
  return true;
}

Drawing::Drawing(const std::string& path, double width, double height) : path_(path) {
  if (!drawingKind(path, kind_)) throw std::runtime_error(path + ": not a .pdf, .svg or .png file");
  switch (kind_) {
    case DrawingKind::Pdf:
      surface_ = cairo_pdf_surface_create(path.c_str(), width, height);
      break;
    case DrawingKind::Svg:
      surface_ = cairo_svg_surface_create(path.c_str(), width, height);
      break;
    case DrawingKind::Png:
      surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width),
                                            static_cast<int>(height));
      break;
  }
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    const std::string why = cairo_status_to_string(cairo_surface_status(surface_));
    cairo_surface_destroy(surface_);
    throw std::runtime_error(path + ": " + why);
  }
  cr_ = cairo_create(surface_);
  cairo_set_source_rgb(cr_, 1, 1, 1);
  cairo_paint(cr_);
}

Drawing::~Drawing() {
  if (cr_) cairo_destroy(cr_);
  if (surface_) cairo_surface_destroy(surface_);
}

void Drawing::finish() {
  cairo_status_t status = cairo_status(cr_);
  cairo_destroy(cr_);
  cr_ = nullptr;
  if (status == CAIRO_STATUS_SUCCESS && kind_ == DrawingKind::Png) {
    status = cairo_surface_write_to_png(surface_, path_.c_str());
  }
  cairo_surface_finish(surface_);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface_);
  cairo_surface_destroy(surface_);
  surface_ = nullptr;
  if (status != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error(path_ + ": " + cairo_status_to_string(status));
  }
}

void releaseDrawingCaches() {
  cairo_debug_reset_static_data();
  FcFini();
}

void drawText(cairo_t* cr, double x, double y, const std::string& text, double align) {
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  cairo_move_to(cr, x - align * extents.x_advance, y);
  cairo_show_text(cr, text.c_str());
}

}  // namespace cuchilla::report

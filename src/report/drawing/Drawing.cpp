// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/drawing/Drawing.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "platform/WholeFile.h"
#include "report/messages/Messages.h"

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

namespace {

// cairo's stream writer: appends to the std::string behind closure.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  try {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  } catch (const std::bad_alloc&) {
    return CAIRO_STATUS_NO_MEMORY;
  }
  return CAIRO_STATUS_SUCCESS;
}

// The file at path could not be written, for reason: a std::runtime_error saying so.
[[noreturn]] void cannotWrite(const std::string& path, const std::string& reason) {
  throw std::runtime_error(std::string(tr("cannot write")) + " " + path + ": " + reason);
}

}  // namespace

Drawing::Drawing(const std::string& path, double width, double height) : path_(path) {
  if (!drawingKind(path, kind_)) throw std::runtime_error(path + ": not a .pdf, .svg or .png file");
  switch (kind_) {
    case DrawingKind::Pdf:
      surface_ = cairo_pdf_surface_create_for_stream(appendBytes, &bytes_, width, height);
      break;
    case DrawingKind::Svg:
      surface_ = cairo_svg_surface_create_for_stream(appendBytes, &bytes_, width, height);
      break;
    case DrawingKind::Png:
      surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width),
                                            static_cast<int>(height));
      break;
  }
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    const char* why = cairo_status_to_string(cairo_surface_status(surface_));
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    cannotWrite(path, why);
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
    status = cairo_surface_write_to_png_stream(surface_, appendBytes, &bytes_);
  }
  // Finishing a PDF or SVG surface writes its last bytes (the PDF's cross-reference table).
  cairo_surface_finish(surface_);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface_);
  cairo_surface_destroy(surface_);
  surface_ = nullptr;
  if (status != CAIRO_STATUS_SUCCESS) cannotWrite(path_, cairo_status_to_string(status));
  try {
    replaceFile(path_, bytes_);
  } catch (const WriteError& error) {
    cannotWrite(path_,
                error.error() != 0 ? std::strerror(error.error()) : tr("not a regular file"));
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

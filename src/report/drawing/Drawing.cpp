// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/drawing/Drawing.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/WholeFile.h"
#include "platform/snapshot/Png.h"
#include "report/messages/Messages.h"

namespace cuchilla::report {

namespace {

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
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

void Drawing::nextPage() {
  cairo_show_page(cr_);
  cairo_save(cr_);
  cairo_set_source_rgb(cr_, 1, 1, 1);
  cairo_paint(cr_);
  cairo_restore(cr_);
}

void Drawing::finish() {
  cairo_status_t status = cairo_status(cr_);
  cairo_destroy(cr_);
  cr_ = nullptr;
  std::string png;
  if (status == CAIRO_STATUS_SUCCESS && kind_ == DrawingKind::Png) {
    cairo_surface_flush(surface_);
    png = encodePng(surface_);
  }
  cairo_surface_finish(surface_);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface_);
  cairo_surface_destroy(surface_);
  surface_ = nullptr;
  if (status != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error(path_ + ": " + cairo_status_to_string(status));
  }
  writeOutputFile(path_, kind_ == DrawingKind::Png ? png : bytes_);
}

std::string encodePng(cairo_surface_t* image) {
  const int width = cairo_image_surface_get_width(image);
  const int height = cairo_image_surface_get_height(image);
  const int stride = cairo_image_surface_get_stride(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  // Cairo's RGB24 pixel is a native 32-bit word 0x00RRGGBB.
  return cuchilla::encodePng(width, height, [&](int y, std::uint8_t* row) {
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t{y} * stride);
    for (int x = 0; x < width; ++x, row += 3) {
      const std::uint32_t pixel = pixels[x];
      row[0] = static_cast<std::uint8_t>(pixel >> 16);
      row[1] = static_cast<std::uint8_t>(pixel >> 8);
      row[2] = static_cast<std::uint8_t>(pixel);
    }
  });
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

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The drawings of cuchilla-report (the plots and the Couder mask) live in a module,
// cuchilla-report-drawing.so, with cairo and fontconfig: the program opens it only when it
// is to draw (report/cli/DrawingModule.h), so that a text report never loads them. This
// header, free of cairo, is what the program and the module share: the module's one
// exported function hands over the table of its functions. Both sides use the one shared
// C++ runtime, so strings, the model's types and exceptions pass between them as within
// one program.
#include <algorithm>
#include <string>

#include "report/model/History.h"
#include "report/model/MapPicture.h"
#include "report/model/MaskGeometry.h"
#include "report/model/ReportReduction.h"

namespace cuchilla::report {

enum class DrawingKind { Pdf, Svg, Png };

// The kind of a file name, or false when the extension is none of .pdf, .svg, .png
// (any case).
inline bool drawingKind(const std::string& path, DrawingKind& kind) {
  const auto dot = path.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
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

// Every function throws std::runtime_error naming the file when it cannot be written.
struct DrawingPort {
  int version;  // kDrawingPortVersion: a module of another build is refused
  void (*writePlot)(const Report& report, const std::string& path, bool tolerance);
  void (*drawMask)(const MaskRequest& request, const MaskLayout& layout, const MaskPages& pages,
                   const std::string& path);
  void (*writeHistoryPlot)(const History& history, const std::string& path);
  void (*writeComparePlot)(const History& history, const std::string& path);
  // Frees the caches cairo and fontconfig keep for the life of the process.
  void (*releaseCaches)();
  void (*writeMapPlot)(const MapPicture& map, const std::string& path);
};

inline constexpr int kDrawingPortVersion = 2;
inline constexpr const char* kDrawingModuleName = "cuchilla-report-drawing.so";
inline constexpr const char* kDrawingEntry = "cuchillaReportDrawing";
using DrawingEntry = const DrawingPort* (*)();

}  // namespace cuchilla::report

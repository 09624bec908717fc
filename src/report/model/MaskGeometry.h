// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The geometry of a Couder mask, apart from any drawing: the sheet the mask is laid out on,
// the openings, the numbers written beside them, the ruler, and the pages a sheet larger
// than the paper is printed on. Every length is in millimetres on the sheet, x to the
// right and y downwards from the sheet's top left corner; angles are in radians, growing
// from the +x axis towards +y (clockwise as printed).
//
// A sheet that fits on the paper (laid landscape) is the paper itself. A larger one is
// sized to the mirror and printed in tiles: each page shows a window of the sheet inside
// the page's margins, neighbouring windows share an overlap strip, and alignment marks in
// the strips are printed on both pages, so that laid over one another the pages give
// exactly the one sheet.
#include <string>
#include <vector>

#include "report/model/TestInput.h"

namespace cuchilla::report {

struct Paper {
  std::string name;  // "A4", ... or "300x400" (width x height, mm)
  double width = 210, height = 297;
};

// A3, A4, Letter or Legal (any case), or WIDTHxHEIGHT in millimetres (300x400); false for
// anything else. The size is checked by maskPages.
bool parsePaper(const std::string& text, Paper& paper);

struct MaskRequest {
  Units units = Units::Millimetres;
  double diameter = 0;
  double focalLength = 0;
  double innerEdge = 0;
  int zoneCount = 0;          // 0: the count the classic screens suggest
  std::vector<double> edges;  // empty: the radii the classic screens suggest
  Paper paper{"A4", 210, 297};
};

// The outer edges the mask gets: the given ones, else those the classic screens suggest
// for the diameter and focal length (in millimetres, then in the request's unit).
std::vector<double> maskEdges(const MaskRequest& request);

// An opening: the annular sector between two radii and two angles (from < to).
struct MaskOpening {
  int zone = 0;  // 1-based
  double inner = 0, outer = 0, from = 0, to = 0;
};

// A text at (x, y), its baseline's reference point: align 0 left, 0.5 centred, 1 right;
// size is the font's size in millimetres.
struct MaskLabel {
  double x = 0, y = 0, size = 0, align = 0;
  std::string text;
};

struct MaskSegment {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct MaskLayout {
  double width = 0, height = 0;              // the sheet
  double cx = 0, cy = 0, radius = 0;         // the mirror's centre and radius
  double innerEdge = 0;                      // r0 on the sheet; 0 when there is no hole
  double outlineTop = 0, outlineBottom = 0;  // the mirror's outline is drawn between these
  std::vector<double> radii;                 // r0..rN in the request's unit, as written
  std::vector<MaskOpening> openings;         // two per zone
  std::vector<MaskLabel> labels;             // the radii and zone numbers, the ruler's numbers
  std::vector<MaskSegment> ruler;            // the ruler's line and ticks
  double margin = 0;                         // the sheet's own margin, where the texts start
  double titleY = 0, instructionsY = 0, tableY = 0;  // baselines of the three header lines
  double rulerLength = 0;                            // 100 mm or 4 in
  double rulerCaptionX = 0, rulerCaptionY = 0;
};

// Checks the request (InputError without a file, naming the option; its problem is an
// English text the command line translates) and lays the mask out
// for the request's paper.
MaskLayout maskLayout(const MaskRequest& request);

// A page of a tiled mask: the window of the sheet it shows, placed on the page at
// (margin, margin); a point (x, y) of the sheet prints at (x - x0 + margin, y - y0 + margin).
struct MaskPage {
  int row = 0, column = 0;                // 1-based
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the window, on the sheet
};

struct MaskPages {
  double width = 0, height = 0;  // the page (the paper, turned as printed)
  double margin = 0;             // the blank border of every page
  double overlap = 0;            // the strip neighbouring windows share
  int rows = 1, columns = 1;
  std::vector<MaskPage> pages;     // row by row
  std::vector<MaskSegment> marks;  // alignment crosses' centres as x0, y0 (x1, y1 unused)
  double markArm = 0;              // half the length of a cross's bar
  bool tiled() const { return pages.size() > 1; }
};

// The pages the layout prints on: one page holding the whole sheet when the sheet is the
// paper, else the tiles, on the paper turned whichever way takes fewer pages. InputError
// naming --paper for a paper too small to tile on or a mask that would take more than
// kMaxMaskPages pages.
MaskPages maskPages(const MaskLayout& layout, const Paper& paper);

inline constexpr int kMaxMaskPages = 200;

// A tiled page's own marks, the same on every page, in the page's millimetres: the window's
// corners to trim along, a 50 mm ruler in the bottom border to check the page's scale, and
// where the page's place among the others (bold, from its left), the way to lay the pages
// (to its right) and the ruler's label are written.
struct MaskPageFrame {
  std::vector<MaskSegment> corners;
  std::vector<MaskSegment> ruler;
  double placeX = 0, placeY = 0;
  double assemblyX = 0, assemblyY = 0;
  double rulerLabelX = 0, rulerLabelY = 0;
};

MaskPageFrame maskPageFrame(const MaskPages& pages);

// Where a point of the sheet prints on a page.
inline double pageX(const MaskPages& pages, const MaskPage& page, double x) {
  return pages.tiled() ? x - page.x0 + pages.margin : x;
}
inline double pageY(const MaskPages& pages, const MaskPage& page, double y) {
  return pages.tiled() ? y - page.y0 + pages.margin : y;
}

}  // namespace cuchilla::report

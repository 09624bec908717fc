// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Couder mask as one SVG sheet at true size (width and height in millimetres, the
// coordinates in millimetres), drawn from the mask's geometry (model/MaskGeometry.h) as
// `cuchilla-report mask` draws it with cairo: the header lines, the openings in grey with
// their radii and numbers, the mirror's outline, the central hole, the diameter, the
// centre and the ruler with its caption. Without cairo, so that the web page draws it too.
#include <cstddef>
#include <string>

#include "report/model/MaskGeometry.h"

namespace cuchilla::report {

// The mask's sentences, in the caller's language. title and ruler are printf formats:
// title takes D, its unit, F, its unit, f/ratio and the zone count (%s %s %s %s %.2f %zu),
// ruler nothing.
struct MaskTexts {
  std::string title = "Couder mask: D = %s %s, F = %s %s (f/%.2f), %zu zones";
  std::string instructions =
      "Print at actual size (100 %, no fitting to the page), check the ruler, then cut out the "
      "grey openings.";
  std::string zones = "Zones";
  std::string ruler = "100 mm: measure it; if it is not 100 mm, the mask is not at true size";
  // A tiled page's frame: page takes its row, column, number and the count (%d %d %d %d),
  // assembly the rows and columns (%d %d), pageRuler nothing.
  std::string page = "row %d, column %d, page %d/%d";
  std::string assembly =
      "%d rows of %d pages: trim one page at its corner marks and lay it over the next so that "
      "the crosses meet";
  std::string pageRuler = "50 mm";
};

// The mask's sentences in the language of the messages (tr()), as `cuchilla-report mask`
// prints them.
MaskTexts translatedMaskTexts();

std::string maskSvg(const MaskRequest& request, const MaskLayout& layout, const MaskTexts& texts);

// Page `index` of the mask printed on `pages` (model/MaskGeometry.h's maskPages), as an SVG
// of the page's size in millimetres: the whole sheet when it fits the paper (maskSvg's
// document), else the page's window of the sheet with its alignment crosses, its corner
// marks, its place among the others and a 50 mm ruler, as `cuchilla-report mask` prints
// each page. The identifiers of a tiled page end in -N, N its number, so that the pages can
// stand in one document.
std::string maskSvgPage(const MaskRequest& request, const MaskLayout& layout,
                        const MaskPages& pages, std::size_t index, const MaskTexts& texts);

}  // namespace cuchilla::report

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The report's plot as SVG, drawn from the plot's geometry (model/PlotGeometry.h) as
// `cuchilla-report --plot` draws it with cairo, without cairo, so that the web page shows
// the same plot; and the plot's texts, which both fill in from their patterns.
#include <string>

#include "report/model/PlotGeometry.h"
#include "report/model/ReportReduction.h"

namespace cuchilla::report {

// The plot's sentences in the caller's language: printf patterns. title takes the surface
// P-V that the curve shows and the wavefront's, about the best parabola, and the test's
// name (%.3f %.3f %s); figures the wavefront P-V, its 1/n, the RMS, its 1/n and the Strehl
// ratio (%.3f %.1f %.3f %.1f %.3f); mirror the diameter, its unit, R and its unit (%g %s
// %g %s), the test's date after it where the input has one; details, the line under it,
// the chord's 1/n, the conic's text, the sets' count and the wavelength (%.1f %s %zu %g),
// detailsOne for one set, detailsMany for the report's count; radius, bandCaption and
// bandRadius the unit (%s); wavesAxis the wavelength (%g).
struct PlotTexts {
  std::string title = "surface P-V %.3f waves (wavefront %.3f), best parabola: %s";
  std::string figures = "wavefront P-V %.3f waves (%s), RMS %.3f waves (%s), Strehl %.3f";
  std::string mirror = "mirror %g %s, R %g %s";
  std::string detailsOne = "chord %s   best-fit conic %s   %zu set   %g nm";
  std::string detailsMany = "chord %s   best-fit conic %s   %zu sets   %g nm";
  std::string readings = "the readings";
  std::string averaged = "the averaged readings";
  std::string eachSet = "each set on its own";
  std::string radius = "radius (%s)";
  std::string nmAxis = "surface error (nm)";
  std::string wavesAxis = "surface error (waves of %g nm)";
  std::string bandCaption =
      "readings about the band's focus (%s), the Millies-Lacroix tolerance shaded";
  std::string bandRadius = "zone radius h (%s)";
};

// The plot's texts in the messages' language (the catalog's), for a report of `sets` sets.
PlotTexts translatedPlotTexts(std::size_t sets);

// The texts of `report`'s plot, filled in; the title at its size (kPlotTitleSize, less for
// a title too long for the page, down to kPlotNumberSize, and then the test's name
// shortened from its start, "…" in its place).
struct PlotLines {
  std::string title, figures, mirror, details, legend, setsLegend, radius, nmAxis, wavesAxis,
      bandCaption, bandRadius;
  double titleSize = kPlotTitleSize;
};
PlotLines plotLines(const Report& report, const PlotTexts& texts);

// The plot as one SVG document (its size the geometry's page, in points, the coordinates
// the geometry's): the profile is the path with the id "profile", each set's own line a path
// of its own, and no other element is a path.
std::string plotSvg(const PlotGeometry& geometry, const PlotLines& lines);

}  // namespace cuchilla::report

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The layout of a report's plot, apart from any drawing: the surface error against the
// radius, in nm (left) and waves (right), the profile about the best parabola with a dot at
// each edge, each set's own line, the zone edges, the central hole, the grid and its
// numbers, where the title, the legend and the axes' names go, and on request the
// tolerance panel below. Every coordinate is in points on the page, x to the right and y
// downwards from its top left corner. The cairo plot (drawing/Plot) and the SVG plot
// (writers/PlotSvg, the web page's) are both drawn from it, so that they show one layout.
#include <optional>
#include <string>
#include <vector>

#include "report/model/ReportReduction.h"

namespace cuchilla::report {

struct PlotPoint {
  double x = 0, y = 0;
};

// A number along an axis: its text's reference point (on the baseline; align 0 left, 0.5
// centred, 1 right).
struct PlotNumber {
  double x = 0, y = 0, align = 0;
  std::string text;
};

// A horizontal grid line across the frame at row y, and its number.
struct PlotGridLine {
  double y = 0;
  PlotNumber number;
};

struct PlotBand {
  double top = 0, bottom = 0;     // the panel's frame, between the profile's left and right
  std::vector<PlotPoint> region;  // the band +-T(h), a closed outline (clipped to the frame)
  std::vector<PlotGridLine> grid;
  struct Dot {
    PlotPoint at;
    bool inside = true;
  };
  std::vector<Dot> readings;  // each zone's reading about the band's focus, at h_i
  std::vector<PlotNumber> radiusNumbers;
  PlotPoint caption, radiusName;  // baselines: caption left-aligned, radius name centred
};

struct PlotGeometry {
  double width = 0, height = 0;                     // the page
  double left = 0, right = 0, top = 0, bottom = 0;  // the profile's frame
  std::optional<double> holeRight;  // the central hole is shaded from `left` to here
  std::vector<PlotNumber> radiusNumbers;
  std::vector<PlotGridLine> grid;  // numbered in nm on the left
  // The waves' scale on the right: a tick from `right` to right + waveTick at each row.
  std::vector<PlotGridLine> waveTicks;
  double waveTick = 0;
  std::vector<double> zoneEdges;  // x of each edge r0..rN, dashed from top to bottom
  double zeroY = 0;
  std::vector<std::vector<PlotPoint>> setLines;  // each set's own, with several sets
  std::vector<PlotPoint> profile;                // the test's, a dot at each point
  double dotRadius = 0, profileWidth = 0;
  // The texts' baselines: the title and the two lines of figures left-aligned, the
  // legend's lines (a sample line from legendFrom to legendTo at lineY, its text at
  // legendText, textY; the sets' line with several sets only), the axes' names centred
  // (the nm name turned a quarter anticlockwise about its point, the waves' a quarter
  // clockwise).
  PlotPoint title, figures, details;
  double legendFrom = 0, legendTo = 0, legendText = 0;
  struct LegendLine {
    double lineY = 0, textY = 0;
  };
  LegendLine readingsLegend, setsLegend;
  PlotPoint radiusName, nmName, wavesName;
  std::optional<PlotBand> band;
};

// The plot of `report`; with `tolerance`, the tolerance panel below the profile's.
PlotGeometry plotGeometry(const Report& report, bool tolerance = false);

}  // namespace cuchilla::report

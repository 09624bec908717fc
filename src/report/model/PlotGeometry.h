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
#include <string_view>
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
  // The texts' baselines: the title and the three lines under it left-aligned (the
  // figures, the mirror and the test's date, the details of the reduction), the legend's
  // lines below the frame on the left (a sample line from legendFrom to legendTo at lineY,
  // its text at legendText, textY; the sets' line with several sets only), the axes' names
  // centred (the nm name turned a quarter anticlockwise about its point, the waves' a
  // quarter clockwise).
  PlotPoint title, figures, mirror, details;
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

// The texts' sizes in points: the title's (bold), the other lines' and the axes' names',
// the numbers' and the legend's.
constexpr double kPlotTitleSize = 15, kPlotTextSize = 12, kPlotNumberSize = 11;

// The box a text takes on the page, drawn at `size` points from its baseline point `at`
// (align 0 left, 0.5 centred, 1 right), turned a quarter about that point when `turned`.
// Its width is a tenth more than DejaVu Sans, the widest of the sans-serif faces it is
// drawn in, takes for a line of words and numbers: 0.6 of the size for each character (that
// face's lines take 0.49 to 0.55, its digits 0.6), 0.66 bold (0.57 to 0.61); from 0.8 of the
// size above the baseline to 0.25 below.
struct PlotBox {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool overlaps(const PlotBox& other) const;
};
PlotBox plotTextBox(PlotPoint at, double align, double size, std::string_view text,
                    bool bold = false, bool turned = false);

// The width a line of text has from the title's left to the page's right edge, less a margin.
double plotLineRoom();

}  // namespace cuchilla::report

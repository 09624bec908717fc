// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The plot of a report: the surface error against the radius, in nm (left) and waves
// (right), the profile about the best parabola in bold, each set's faint, the zone edges,
// the central hole shaded, the figures in the title; on request the tolerance band. PDF, SVG or PNG
// by the file's name.
#include <string>

#include "report/model/ReportReduction.h"

namespace cuchilla::report {

// With `tolerance`, a second panel below: each zone's reading about the band's focus
// within the Millies-Lacroix band. Throws std::runtime_error when the file cannot be
// written.
void writePlot(const Report& report, const std::string& path, bool tolerance = false);

}  // namespace cuchilla::report

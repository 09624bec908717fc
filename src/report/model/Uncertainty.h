// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The intervals of the report's figures (docs/report.md, "Uncertainty"): from the scatter
// of the reading sets when there are two or more, else from the stated uncertainty of a
// reading, propagated by simulation from a fixed seed.
#include "report/model/Figures.h"
#include "report/model/ReportReduction.h"

namespace cuchilla::report {

// Fills report.uncertainty and the zones' height intervals, when the input allows them;
// the report's figures and zone table are filled already.
void estimateUncertainty(const ZoneFigures& zones, Report& report);

// The number of simulated sets behind the intervals of a stated reading uncertainty.
inline constexpr int kSimulatedSets = 2000;

}  // namespace cuchilla::report

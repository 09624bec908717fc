// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The plots of `cuchilla-report history` and `compare`. PDF, SVG or PNG by the file's name;
// each throws std::runtime_error when the file cannot be written.
#include <string>

#include "report/model/History.h"

namespace cuchilla::report {

// Every test's profile about its best parabola overlaid (the newest bold), and below, the
// wavefront P-V, the RMS, the Strehl ratio and b* against the date. The tests are dated.
void writeHistoryPlot(const History& history, const std::string& path);

// Two tests (pair.tests[0] A, [1] B): both profiles, and the glass taken off from A to B.
void writeComparePlot(const History& pair, const std::string& path);

}  // namespace cuchilla::report

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The numbers and messages the forms of the report share, printf-formatted in the C locale.
#include <string>
#include <utility>
#include <vector>

#include "report/model/ReportReduction.h"

namespace cuchilla::report {

// `value` printed by `pattern` (one double conversion); a value that rounds to zero
// prints without its sign.
std::string format(const char* pattern, double value);

// A figure in waves as "1/n" (one decimal), or `none` where it is 0 (a flat profile: "-" in a
// column of figures, "1/∞" for an interval's end or a plot's figure).
std::string reciprocal(double waves, const char* none = "-");

// A length or reading in `units`: four decimals of a millimetre, five of an inch.
std::string lengthText(double value, Units units);

// `text` with &, <, > and " written as XML's entities, for an SVG's text and attributes.
std::string xmlEscaped(const std::string& text);

// A warning as one line, "edges[5]: 8.1 in lies ... past the rim ...": its text through
// `translate` (tr for the program's language), or in English without one (the JSON's).
std::string warningText(const Warning& warning, Units units,
                        const char* (*translate)(const char*) = nullptr);

}  // namespace cuchilla::report

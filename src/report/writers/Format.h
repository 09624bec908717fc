// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The numbers of the text and CSV reports, printf-formatted in the C locale.
#include <string>

namespace cuchilla::report {

// `value` printed by `pattern` (one double conversion); a value that rounds to zero
// prints without its sign.
std::string format(const char* pattern, double value);

}  // namespace cuchilla::report

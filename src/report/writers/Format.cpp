// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/writers/Format.h"

#include <cstdio>

namespace cuchilla::report {

std::string format(const char* pattern, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, pattern, value);
  std::string text = buffer;
  if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

}  // namespace cuchilla::report

// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/writers/Format.h"

#include <cmath>
#include <cstdio>

namespace cuchilla::report {

namespace {

// Marks a text for the catalog, translated where it is used.
constexpr const char* N_(const char* msgid) {
  return msgid;
}

}  // namespace

std::string format(const char* pattern, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, pattern, value);
  std::string text = buffer;
  if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

std::string reciprocal(double waves, const char* none) {
  return waves > 1e-9 ? "1/" + format("%.1f", 1 / waves) : none;
}

std::string lengthText(double value, Units units) {
  // One far past any knife's travel in six significant digits, not in hundreds.
  if (!(std::abs(value) < 1e6)) return format("%.6g", value);
  return format(units == Units::Inches ? "%.5f" : "%.4f", value);
}

std::string xmlEscaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string warningText(const Warning& warning, Units units,
                        const char* (*translate)(const char*)) {
  const char* pattern =
      N_("%s %s lies %.2f %% of the radius past the rim (%s %s); reduced as given");
  char line[512];
  std::snprintf(line, sizeof line, translate ? translate(pattern) : pattern,
                format("%g", warning.edge).c_str(), unitName(units),
                (warning.edge / warning.rim - 1) * 100, format("%g", warning.rim).c_str(),
                unitName(units));
  return warning.field + ": " + line;
}

}  // namespace cuchilla::report

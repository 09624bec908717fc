// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What parseNumberLine must do with any typed line: say Number exactly for the lines the
// number syntax allows, give the value strtof gives (correctly rounded to single), call
// Overflow exactly what strtof takes out of range, and never anything else. A Number
// written back out, as the shortest text that reads back the same or as the free format,
// reads back to the same float or within the free format's rounding.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "display/NumberFormat.h"

namespace cuchilla::fuzz {

namespace numberline {

inline bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The number syntax of a typed line, read as a grammar: blanks, an optional sign, digits
// with an optional point and at least one digit, an optional exponent letter (E e D d)
// with an optional sign and at least one digit, blanks. The text for strtof is written
// into cText (with "e" for the exponent letter); empty when the line is blank only.
inline bool syntaxAllows(std::string_view line, std::string& cText) {
  std::size_t first = 0, last = line.size();
  while (first < last && line[first] == ' ') ++first;
  while (last > first && line[last - 1] == ' ') --last;
  const std::string_view s = line.substr(first, last - first);
  cText.clear();
  if (s.empty()) return true;
  std::size_t i = 0;
  if (s[i] == '+' || s[i] == '-') cText += s[i++];
  int mantissaDigits = 0;
  while (i < s.size() && isDigit(s[i])) cText += s[i++], ++mantissaDigits;
  if (i < s.size() && s[i] == '.') {
    cText += s[i++];
    while (i < s.size() && isDigit(s[i])) cText += s[i++], ++mantissaDigits;
  }
  if (mantissaDigits == 0) return false;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    cText += 'e';
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) cText += s[i++];
    int exponentDigits = 0;
    while (i < s.size() && isDigit(s[i])) cText += s[i++], ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  return i == s.size();
}

inline bool sameFloat(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

inline std::string show(float v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
  return text;
}

}  // namespace numberline

// Empty when parseNumberLine treats the line right, else what it got wrong.
inline std::string checkNumberLine(std::string_view line) {
  using namespace numberline;
  using Status = ParsedLine::Status;
  const std::string quoted = "line \"" + std::string(line) + "\": ";
  ParsedLine parsed;
  try {
    parsed = parseNumberLine(line);
  } catch (...) {
    return quoted + "parseNumberLine threw";
  }

  std::string cText;
  if (!syntaxAllows(line, cText)) {
    if (parsed.status != Status::RedoFromStart) return quoted + "not a number, yet not refused";
    return {};
  }
  if (cText.empty()) {
    if (parsed.status != Status::Number || !sameFloat(parsed.value, 0.0f))
      return quoted + "a blank line must give 0";
    return {};
  }
  if (parsed.status == Status::RedoFromStart) return quoted + "a number refused";

  const float expected = std::strtof(cText.c_str(), nullptr);
  if (std::isinf(expected)) {
    if (parsed.status != Status::Overflow) return quoted + "beyond the single range, not Overflow";
    return {};
  }
  if (parsed.status != Status::Number) return quoted + "in range, yet Overflow";
  if (!sameFloat(parsed.value, expected)) {
    return quoted + "gave " + show(parsed.value) + ", correctly rounded is " + show(expected);
  }

  // Written back out. The shortest text that reads back as the same float must do so here.
  char shortest[64];
  const auto written = std::to_chars(shortest, shortest + sizeof shortest, parsed.value);
  const std::string again(shortest, written.ptr);
  const ParsedLine reread = parseNumberLine(again);
  if (reread.status != Status::Number || !sameFloat(reread.value, parsed.value)) {
    return quoted + "the shortest text \"" + again + "\" of " + show(parsed.value) +
           " does not read back as the same float";
  }
  // The free format keeps 7 significant digits: it reads back within half a unit of the
  // 7th digit, plus the rounding to single of the text read.
  const std::string free = formatNumber(parsed.value);
  const ParsedLine freeRead = parseNumberLine(free);
  const long double v = parsed.value;
  const long double tolerance =
      std::fabs(v) * 5e-7L + std::fabs(std::nextafter(parsed.value, INFINITY) - parsed.value);
  if (freeRead.status != Status::Number || std::fabs(freeRead.value - v) > tolerance) {
    return quoted + "the free format \"" + free + "\" of " + show(parsed.value) +
           " reads back as " + show(freeRead.value);
  }
  return {};
}

}  // namespace cuchilla::fuzz

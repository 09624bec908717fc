// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reference roundings for the checks of the number texts, built on the C library's printf
// rather than on the console's own decimal code: printf writes the exact value of a double
// correctly rounded in the current rounding mode, so the three modes together tell an
// exact tie (a 5 and nothing after it) from a value merely close to one. The console
// rounds ties away from zero; printf to nearest rounds them to even.
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <string>

namespace cuchilla::fuzz {

// printf of one double under a rounding mode, restored afterwards.
inline std::string printIn(int mode, const char* format, int precision, double value) {
  const int saved = std::fegetround();
  std::fesetround(mode);
  const int length = std::snprintf(nullptr, 0, format, precision, value);
  std::string text(static_cast<std::size_t>(length), '\0');
  std::snprintf(text.data(), text.size() + 1, format, precision, value);
  std::fesetround(saved);
  return text;
}

// format ("%.*f" or "%.*e") of magnitude >= 0 with `precision`, rounded half up on its
// exact value.
inline std::string halfUp(const char* format, int precision, double magnitude) {
  const std::string up = printIn(FE_UPWARD, format, precision + 1, magnitude);
  const bool exactWithOneMore = up == printIn(FE_DOWNWARD, format, precision + 1, magnitude);
  // In "%.*e" the last digit of the mantissa stands before the "e".
  const std::size_t e = up.find('e');
  const char last = e == std::string::npos ? up.back() : up[e - 1];
  if (exactWithOneMore && last == '5') return printIn(FE_UPWARD, format, precision, magnitude);
  return printIn(FE_TONEAREST, format, precision, magnitude);
}

// magnitude rounded half up to `decimals` digits after the point: "123.457", "0.500", "0".
inline std::string halfUpFixed(double magnitude, int decimals) {
  return halfUp("%.*f", decimals, magnitude);
}

// A nonzero magnitude rounded half up to `digits` significant digits: the digits without
// zeros at the end, and the power of ten of the first one (1.5e-08 gives "15", -8).
struct Significant {
  std::string digits;
  int exponent = 0;
};
inline Significant halfUpSignificant(double magnitude, int digits) {
  const std::string text = halfUp("%.*e", digits - 1, magnitude);
  Significant s;
  const std::size_t e = text.find('e');
  for (std::size_t i = 0; i < e; ++i) {
    if (text[i] != '.') s.digits.push_back(text[i]);
  }
  s.digits.erase(s.digits.find_last_not_of('0') + 1);
  s.exponent = std::stoi(text.substr(e + 1));
  return s;
}

// The exponent form of the free format without its sign: "1E+07", "1.5E-08".
inline std::string exponentForm(const Significant& s) {
  std::string text(1, s.digits[0]);
  if (s.digits.size() > 1) text += "." + s.digits.substr(1);
  const int size = std::abs(s.exponent);
  text += s.exponent < 0 ? "E-" : "E+";
  text += static_cast<char>('0' + size / 10);
  text += static_cast<char>('0' + size % 10);
  return text;
}

}  // namespace cuchilla::fuzz

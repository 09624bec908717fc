// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The console's number texts: the free format of printNumber, the patterns of
// printUsing, and the parsing of a typed line of inputNumber. Numbers are single
// precision; rounding is half up on the exact decimal value of the float.
#include <string>
#include <string_view>

namespace cuchilla {

// Free format without the trailing blank: "-" or a blank, then the value's exact decimal
// expansion rounded half up to 7 significant digits, no zeros ending a fraction, no bare point and
// no 0 before the point (" .05", "-1785.714", " 0"). Fixed form when at most 7 digits precede the
// point and none follows the 7th decimal; otherwise the exponent form of one digit, an optional
// point and digits, "E", a sign and two digits (" 1E+07", " 1.5E-08"). Zero, negative
// zero included, is " 0". An infinity or NaN is the fatal "Overflow".
std::string formatNumber(float value);

// The free-format text without its sign blank ("-" stays): "40", "-3", ".5", "1E+30".
std::string compactNumber(float value);
// formatNumber's text appended to out.
void appendNumber(std::string& out, float value);
// compactNumber's text appended to out.
void appendCompactNumber(std::string& out, float value);

// The whole pattern with its one field replaced by the value. The field is the first run
// of "#", optionally followed by "." and more "#" ("##", "#####", "###.###"), or a "."
// directly followed by "#" (".##"); a "." is part of the field only where it touches the
// field's "#", so the leaders of "Diámetro del Espejo ...... #####" stay literal. All
// other text (UTF-8, later "#" included) is kept unchanged.
// The value is rounded half up (away from zero) on its exact decimal value to the field's
// decimals and right-aligned with blanks in the field's width. "-" takes one position and
// stays on a negative value rounded to 0 (-0.25 through "###" is " -0"); 0 and -0.0 show
// no sign. A field without a point always shows the integer digit ("  0"); with a point,
// a "0" precedes it when the integer part is 0 and a position is free ("  0.500", but
// ".50" through ".##"). A value too wide for the field: "%" and the whole text in the
// field's form ("%100000", "%12345.678"); more than four positions too wide, "%" and the
// free format's exponent form without the sign blank ("%1E+10", "%-1.234568E+08").
// A pattern without a field is the fatal "Illegal function call"; an infinity or NaN the
// fatal "Overflow".
std::string formatUsing(std::string_view pattern, float value);
// formatUsing's text appended to out.
void appendUsing(std::string& out, std::string_view pattern, float value);

// The exact decimal expansion of |value| (finite), on which every rounding above is made:
// its significant digits without leading or trailing zeros ('0'..'9') and the position
// of the decimal point, |value| = 0.d1d2... x 10^point (point counts the digits before
// the point; 0 or negative below 1). Zero has no digits and point 0.
struct ExactDecimal {
  static constexpr int kCapacity = 120;  // a float has at most 112 significant digits
  char digits[kCapacity];
  int count = 0;
  int point = 0;
  bool isZero() const { return count == 0; }
};
ExactDecimal exactDecimal(float value);

// Outcome of one typed line of inputNumber.
struct ParsedLine {
  enum class Status { Number, RedoFromStart, Overflow };
  Status status = Status::Number;
  float value = 0;  // the number when status is Number
};

// An empty line (or blanks only) gives 0. One number with optional blanks around it, an
// optional sign, digits with an optional point (".5", "5.") and an optional exponent
// (E, e, D or d, an optional sign and at least one digit) gives its value correctly
// rounded to single precision (a value below the denormals gives 0); a number beyond the
// single range is Overflow; anything else (letters, a second item such as "1,2" or "1 2",
// a lone sign or point, "1e", a tab) is RedoFromStart. Blanks are " " only. The syntax
// is the C locale's, whatever the environment's locale.
ParsedLine parseNumberLine(std::string_view line);

}  // namespace cuchilla

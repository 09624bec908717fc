#pragma once
// The console's number texts: the free format of printNumber, the patterns of
// printUsing, and the parsing of a typed line of inputNumber. Numbers are single
// precision; rounding is half up on the exact decimal value of the float.
#include <string>
#include <string_view>

namespace cuchilla {

// Free format without the trailing blank: "-" or a blank, then the value rounded half up
// to 7 significant digits, no zeros ending a fraction, no bare point and no 0 before the
// point (" .05", "-1785.714", " 0"). Fixed form when at most 7 digits precede the point
// and none follows the 7th decimal; otherwise the exponent form of one digit, an optional
// point and digits, "E", a sign and two digits (" 1E+07", " 1.5E-08").
// An infinity or NaN is the fatal "Overflow".
std::string formatNumber(float value);

// The whole pattern with its one field of "#" (optionally "." and decimals, as in "##",
// "#####", "###.###") replaced by the value: rounded half up to the field's decimals and
// right-aligned with blanks; "-" takes one position and stays on a value rounded to 0; a
// "0" precedes the point when the integer part is 0 and a position is free. A value too
// wide for the field prints whole after "%" (in exponent form when more than four
// positions too wide). Literal text (UTF-8) around the field is kept unchanged.
// A pattern without a field, an infinity or NaN: see the implementation's contract.
std::string formatUsing(std::string_view pattern, float value);

// Outcome of one typed line of inputNumber.
struct ParsedLine {
  enum class Status { Number, RedoFromStart, Overflow };
  Status status = Status::Number;
  float value = 0;  // the number when status is Number
};

// An empty line (or blanks only) gives 0. One number with optional blanks around it, an
// optional sign, digits with an optional point and an optional exponent (E or D) gives
// its value rounded to single precision; a number outside the single range is Overflow;
// anything else (letters, a second item such as "1,2") is RedoFromStart.
ParsedLine parseNumberLine(std::string_view line);

}  // namespace cuchilla

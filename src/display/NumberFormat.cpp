// SPDX-License-Identifier: GPL-3.0-or-later
// The console's number texts.
//
// Every rounding here is half up (away from zero in magnitude) on the exact decimal value
// of the float, never on a binary approximation and never half to even. To get there the
// magnitude is first written out as its exact decimal expansion (exactDecimal: a float has
// at most 112 significant decimal digits, denormals included), and the digit string is
// then rounded by hand.
//
// The expansion is integer arithmetic. A finite float is m x 2^e with an integer m below
// 2^24 and -149 <= e <= 104. For e >= 0 the value is the integer m x 2^e; for e < 0 it is
// m x 5^-e / 10^-e, so its digits are those of the integer m x 5^-e with the point -e
// digits from the right. That integer (below 10^112) is built in limbs of nine decimal
// digits by multiplying m by powers of 2 or 5 small enough that a limb times one fits
// 64 bits, and the limbs are then written out as digits.
//
// A magnitude is held as an ExactDecimal (NumberFormat.h): digits d1 d2 ... without
// leading or trailing zeros and the position of the decimal point. No digits is 0.
// Texts are appended to one output string, so that a number costs no allocation of its own.
#include "display/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>

#include "common/Fault.h"

namespace cuchilla {

namespace {

// The float nearest to a clean decimal text (an optional '-', digits, an optional point
// and digits, 'e' and an exponent); nothing when it lies outside the float range: beyond
// the largest float, or a nonzero value that rounds to zero. Subnormal values are values.
std::optional<float> parseCleanFloat(const std::string& clean) {
#if defined(__cpp_lib_to_chars)
  float value = 0;
  const auto result = std::from_chars(clean.data(), clean.data() + clean.size(), value);
  if (result.ec == std::errc()) return value;
  return std::nullopt;
#else
  // A standard library without floating-point from_chars (libc++ before 17, in the web
  // build): strtof rounds correctly too, and the text holds no character a locale could
  // read otherwise. Its range errors are told apart the way from_chars reports them.
  const float value = std::strtof(clean.c_str(), nullptr);
  if (std::isinf(value)) return std::nullopt;
  if (value == 0 && clean.find_first_of("123456789") < clean.find('e')) return std::nullopt;
  return value;
#endif
}

using Decimal = ExactDecimal;

constexpr int kSignificantDigits = 7;

void stripTrailingZeros(Decimal& d) {
  while (d.count > 0 && d.digits[d.count - 1] == '0') --d.count;
}

// Keeps the first `keep` digits of d (keep may be 0 or negative: the kept part is then
// zero), rounding half up on the digits dropped; a carry out of the first digit moves
// the point ("9995" kept to 3 gives "1" with the point one further right).
Decimal roundToDigits(Decimal d, int keep) {
  if (keep < 0 || d.isZero()) return {};
  if (keep >= d.count) return d;
  const bool up = d.digits[keep] >= '5';
  d.count = keep;
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.digits[i] == '9') {
      d.digits[i] = '0';
      --i;
    }
    if (i >= 0) {
      ++d.digits[i];
    } else {
      // Every kept digit was 9: the value is now a 1 followed by zeros.
      d.digits[0] = '1';
      d.count = 1;
      ++d.point;
    }
  }
  stripTrailingZeros(d);
  if (d.isZero()) d.point = 0;
  return d;
}

// Rounded half up to `decimals` digits after the point.
Decimal roundToDecimals(const Decimal& d, int decimals) {
  return roundToDigits(d, d.point + decimals);
}

void requireFinite(float value) {
  if (!std::isfinite(value)) throw FatalError(Fault::Overflow);
}

bool isNegative(float value) {
  return std::signbit(value) && value != 0;
}

void appendDigits(std::string& out, const Decimal& d, int from, int to) {
  out.append(d.digits + from, static_cast<std::size_t>(to - from));
}

// The exponent form of a nonzero magnitude already rounded to 7 significant digits:
// "1E+07", "1.5E-08", "1.234568E+07". The exponent of a float has at most two digits.
void appendExponent(std::string& out, const Decimal& d) {
  out += d.digits[0];
  if (d.count > 1) {
    out += '.';
    appendDigits(out, d, 1, d.count);
  }
  const int exponent = d.point - 1;
  const int size = std::abs(exponent);
  out += exponent < 0 ? "E-" : "E+";
  out += static_cast<char>('0' + size / 10);
  out += static_cast<char>('0' + size % 10);
}

// The fixed form of a magnitude: no 0 before the point, no point without digits after it.
void appendFixed(std::string& out, const Decimal& d) {
  if (d.isZero()) {
    out += '0';
  } else if (d.point <= 0) {
    out += '.';
    out.append(static_cast<std::size_t>(-d.point), '0');
    appendDigits(out, d, 0, d.count);
  } else if (d.count <= d.point) {
    appendDigits(out, d, 0, d.count);
    out.append(static_cast<std::size_t>(d.point - d.count), '0');
  } else {
    appendDigits(out, d, 0, d.point);
    out += '.';
    appendDigits(out, d, d.point, d.count);
  }
}

// The field of a printUsing pattern: where it starts, how many bytes it spans, its
// integer positions, whether it has a point and its decimals.
struct Field {
  std::size_t start = 0;
  std::size_t length = 0;
  int integerPositions = 0;
  bool hasPoint = false;
  int decimals = 0;
};

// The first field of the pattern: a run of "#" optionally followed by "." and more "#",
// or a "." directly followed by "#" (".##"). A "." belongs to the field only when it
// touches the field's "#" ("##." is a field with a point and no decimals); any other dot,
// as the leaders of "Diámetro del Espejo ...... #####", is literal text. Every byte that
// is not part of this first field, later "#" included, is literal. Scanning bytes is
// safe in UTF-8: "#" and "." never occur inside a multi-byte character.
bool findField(std::string_view pattern, Field& field) {
  const std::size_t n = pattern.size();
  std::size_t i = 0;
  while (i < n &&
         !(pattern[i] == '#' || (pattern[i] == '.' && i + 1 < n && pattern[i + 1] == '#'))) {
    ++i;
  }
  if (i == n) return false;
  field.start = i;
  while (i < n && pattern[i] == '#') {
    ++field.integerPositions;
    ++i;
  }
  if (i < n && pattern[i] == '.') {
    field.hasPoint = true;
    ++i;
    while (i < n && pattern[i] == '#') {
      ++field.decimals;
      ++i;
    }
  }
  field.length = i - field.start;
  return true;
}

// The field's text for a finite value (see formatUsing), appended to out.
void appendField(std::string& out, const Field& field, float value) {
  const int width = static_cast<int>(field.length);
  const bool negative = isNegative(value);
  const Decimal exact = exactDecimal(value);
  const Decimal rounded = roundToDecimals(exact, field.decimals);

  // The body: the sign, the integer digits (none when the integer part is 0, but "0"
  // without a point: 0.3 through "###" is "0"), then the point and exactly `decimals`
  // digits.
  const int integerDigits = rounded.point > 0 ? rounded.point : 0;
  const bool integerEmpty = integerDigits == 0 && field.hasPoint;
  const int needed = (negative ? 1 : 0) +
                     (integerDigits > 0 ? integerDigits
                      : integerEmpty    ? 0
                                        : 1) +
                     (field.hasPoint ? 1 + field.decimals : 0);
  // With a point and no integer digits, the body may take a "0" before the point.
  auto appendBody = [&](bool zeroBeforePoint) {
    if (negative) out += '-';
    if (integerDigits > 0) {
      const int shown = std::min(integerDigits, rounded.count);
      appendDigits(out, rounded, 0, shown);
      out.append(static_cast<std::size_t>(integerDigits - shown), '0');
    } else if (!integerEmpty || zeroBeforePoint) {
      out += '0';
    }
    if (field.hasPoint) {
      out += '.';
      for (int k = rounded.point; k < rounded.point + field.decimals; ++k)
        out += (k >= 0 && k < rounded.count) ? rounded.digits[k] : '0';
    }
  };

  if (needed <= width) {
    // The optional "0" before the point, when a position is free for it.
    const bool zeroBeforePoint = integerEmpty && needed < width;
    out.append(static_cast<std::size_t>(width - needed - (zeroBeforePoint ? 1 : 0)), ' ');
    appendBody(zeroBeforePoint);
    return;
  }
  // Too wide. Up to four positions over: the whole text after "%", in the field's form
  // with its decimals ("%100000", "%12345.678", "%-100.000"). More than four over: "%"
  // and the exponent form of the free format (7 significant digits, no zeros ending the
  // fraction, "-" kept but no sign blank), used even for a value the free format would
  // show in fixed form ("##" with 1000000 gives "%1E+06").
  out += '%';
  if (needed - width > 4) {
    if (negative) out += '-';
    appendExponent(out, roundToDigits(exact, kSignificantDigits));
    return;
  }
  appendBody(false);
}

}  // namespace

ExactDecimal exactDecimal(float value) {
  Decimal d;
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  bits &= 0x7FFFFFFFu;  // the magnitude
  if (bits == 0) return d;
  const int biased = static_cast<int>(bits >> 23);
  std::uint32_t m = bits & 0x7FFFFFu;
  int e = -149;  // a denormal: m x 2^-149
  if (biased != 0) {
    m |= 0x800000u;
    e = biased - 150;
  }
  // Even m and a fraction: the same value with a shorter product.
  while (e < 0 && (m & 1) == 0) m >>= 1, ++e;

  // The integer N = m x 2^e or m x 5^-e, least significant limb first.
  constexpr std::uint32_t kLimb = 1000000000;  // nine decimal digits
  std::uint32_t limbs[14];
  int n = 1;
  limbs[0] = m;                                // m < 2^24 < kLimb
  auto multiply = [&](std::uint32_t factor) {  // factor < kLimb, so the carry fits a limb
    std::uint64_t carry = 0;
    for (int i = 0; i < n; ++i) {
      const std::uint64_t t = static_cast<std::uint64_t>(limbs[i]) * factor + carry;
      limbs[i] = static_cast<std::uint32_t>(t % kLimb);
      carry = t / kLimb;
    }
    if (carry != 0) limbs[n++] = static_cast<std::uint32_t>(carry);
  };
  if (e >= 0) {
    int left = e;
    for (; left >= 29; left -= 29) multiply(1u << 29);
    if (left > 0) multiply(1u << left);
  } else {
    constexpr std::uint32_t kPowersOfFive[13] = {
        1, 5, 25, 125, 625, 3125, 15625, 78125, 390625, 1953125, 9765625, 48828125, 244140625};
    int left = -e;
    for (; left >= 12; left -= 12) multiply(kPowersOfFive[12]);
    if (left > 0) multiply(kPowersOfFive[left]);
  }

  // The digits: the top limb without leading zeros, every other limb as nine.
  char* out = d.digits;
  out = std::to_chars(out, out + 9, limbs[n - 1]).ptr;
  for (int i = n - 2; i >= 0; --i) {
    std::uint32_t limb = limbs[i];
    for (int k = 8; k >= 0; --k) {
      out[k] = static_cast<char>('0' + limb % 10);
      limb /= 10;
    }
    out += 9;
  }
  d.count = static_cast<int>(out - d.digits);
  d.point = e >= 0 ? d.count : d.count + e;
  stripTrailingZeros(d);
  return d;
}

void appendNumber(std::string& out, float value) {
  requireFinite(value);
  const Decimal d = roundToDigits(exactDecimal(value), kSignificantDigits);
  if (d.isZero()) {
    out += " 0";
    return;
  }
  out += isNegative(value) ? '-' : ' ';
  const int fractionDigits = d.count - d.point;
  const bool fixed = d.point <= kSignificantDigits && fractionDigits <= kSignificantDigits;
  if (fixed) {
    appendFixed(out, d);
  } else {
    appendExponent(out, d);
  }
}

std::string formatNumber(float value) {
  std::string text;
  appendNumber(text, value);
  return text;
}

void appendCompactNumber(std::string& out, float value) {
  const std::size_t start = out.size();
  appendNumber(out, value);
  if (out[start] == ' ') out.erase(start, 1);
}

std::string compactNumber(float value) {
  std::string text;
  appendCompactNumber(text, value);
  return text;
}

void appendUsing(std::string& out, std::string_view pattern, float value) {
  Field field;
  if (!findField(pattern, field)) throw FatalError(Fault::IllegalFunctionCall);
  requireFinite(value);
  out += pattern.substr(0, field.start);
  appendField(out, field, value);
  out += pattern.substr(field.start + field.length);
}

std::string formatUsing(std::string_view pattern, float value) {
  std::string text;
  appendUsing(text, pattern, value);
  return text;
}

ParsedLine parseNumberLine(std::string_view line) {
  const ParsedLine redo{ParsedLine::Status::RedoFromStart, 0};
  const std::size_t n = line.size();
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0;
  while (i < n && line[i] == ' ') ++i;
  if (i == n) return {ParsedLine::Status::Number, 0};

  bool negative = false;
  if (line[i] == '+' || line[i] == '-') negative = line[i++] == '-';
  std::string_view integerDigits;
  std::string_view fractionDigits;
  std::size_t begin = i;
  while (i < n && isDigit(line[i])) ++i;
  integerDigits = line.substr(begin, i - begin);
  if (i < n && line[i] == '.') {
    begin = ++i;
    while (i < n && isDigit(line[i])) ++i;
    fractionDigits = line.substr(begin, i - begin);
  }
  if (integerDigits.empty() && fractionDigits.empty()) return redo;

  bool exponentNegative = false;
  std::string_view exponentDigits;
  if (i < n && (line[i] == 'E' || line[i] == 'e' || line[i] == 'D' || line[i] == 'd')) {
    ++i;
    if (i < n && (line[i] == '+' || line[i] == '-')) exponentNegative = line[i++] == '-';
    begin = i;
    while (i < n && isDigit(line[i])) ++i;
    exponentDigits = line.substr(begin, i - begin);
    if (exponentDigits.empty()) return redo;
  }
  while (i < n && line[i] == ' ') ++i;
  if (i != n) return redo;

  // The exponent as a number, clamped far outside the float range: beyond it only its
  // sign matters, and a clamped value keeps from_chars and the arithmetic below exact.
  const auto firstExponentDigit = exponentDigits.find_first_not_of('0');
  long long exponent = 0;
  if (firstExponentDigit != std::string_view::npos) {
    const std::string_view significant = exponentDigits.substr(firstExponentDigit);
    exponent = significant.size() > 6 ? 999999 : std::stoll(std::string(significant));
  }
  if (exponentNegative) exponent = -exponent;

  // A clean buffer in the C syntax, so that no locale can change the point.
  std::string clean = negative ? "-" : "";
  clean += integerDigits.empty() ? std::string_view("0") : integerDigits;
  if (!fractionDigits.empty()) {
    clean += '.';
    clean += fractionDigits;
  }
  clean += 'e';
  clean += std::to_string(exponent);

  if (const std::optional<float> value = parseCleanFloat(clean)) {
    return {ParsedLine::Status::Number, *value};
  }

  // Out of range: overflow or underflow. Which one follows from the decimal magnitude
  // (the power of ten of the first nonzero digit); the float range lies far inside
  // 10^-46 .. 10^39, so there is no borderline case.
  long long magnitude;
  const auto firstInteger = integerDigits.find_first_not_of('0');
  if (firstInteger != std::string_view::npos) {
    magnitude = static_cast<long long>(integerDigits.size() - firstInteger) + exponent;
  } else {
    const auto firstFraction = fractionDigits.find_first_not_of('0');
    if (firstFraction == std::string_view::npos) return {ParsedLine::Status::Number, 0};
    magnitude = -static_cast<long long>(firstFraction) + exponent;
  }
  if (magnitude > 0) return {ParsedLine::Status::Overflow, 0};
  return {ParsedLine::Status::Number, negative ? -0.0f : 0.0f};
}

}  // namespace cuchilla

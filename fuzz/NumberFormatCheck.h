// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What formatNumber and formatUsing must print for any float bit pattern (infinities, NaN,
// denormals, negative zero) through the program's patterns and through any other: the
// text of the free format and of the pattern's field rounded half up on the exact value
// (against printf's rounding, DecimalOracle.h), or the fatal Overflow for an infinity or
// NaN, or the fatal Illegal function call for a pattern without a field; nothing else.
// Independently of that reference: the free format reads back within its 7 significant
// digits, and a field that fits is exactly as wide as the field and reads back within half
// a unit of its last decimal ("###.###" with |v| < 99.9995: 7 characters).
//
// Input: 4 bytes of float bits (little-endian), 1 byte choosing the pattern (one of the
// program's, or the rest of the input), the rest.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "DecimalOracle.h"
#include "common/Fault.h"
#include "display/NumberFormat.h"

namespace cuchilla::fuzz {

namespace numberformat {

// The patterns the program prints numbers through.
inline const std::string kProgramPatterns[] = {
    "##",
    "###",
    "#####",
    "###.###",
    std::string(20, ' ') + "   Diámetro del Espejo ...... #####",
    std::string(20, ' ') + "   Coef.de deformación ......   ###",
    std::string(20, ' ') + "   Número de zonas ..........    ##",
};

struct Field {
  std::size_t start = 0, length = 0;
  int integerPositions = 0, decimals = 0;
  bool hasPoint = false;
};

// The one field: the first "#", or a "." right before a "#", and the run of "#" with at
// most one "." that follows.
inline std::optional<Field> fieldOf(std::string_view pattern) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const bool pointFirst = pattern[i] == '.' && i + 1 < pattern.size() && pattern[i + 1] == '#';
    if (pattern[i] != '#' && !pointFirst) continue;
    Field f;
    f.start = i;
    std::size_t j = i;
    for (; j < pattern.size(); ++j) {
      if (pattern[j] == '#') {
        (f.hasPoint ? f.decimals : f.integerPositions) += 1;
      } else if (pattern[j] == '.' && !f.hasPoint) {
        f.hasPoint = true;
      } else {
        break;
      }
    }
    f.length = j - i;
    return f;
  }
  return std::nullopt;
}

inline bool isNegative(float v) {
  return std::signbit(v) && v != 0;
}

// The free format, from the reference rounding.
inline std::string expectedFree(float v) {
  if (v == 0) return " 0";
  const Significant s = halfUpSignificant(std::fabs(static_cast<double>(v)), 7);
  const int count = static_cast<int>(s.digits.size());
  const int point = s.exponent + 1;  // digits before the point
  std::string body;
  if (point <= 7 && count - point <= 7) {
    if (point <= 0) {
      body = "." + std::string(static_cast<std::size_t>(-point), '0') + s.digits;
    } else if (count <= point) {
      body = s.digits + std::string(static_cast<std::size_t>(point - count), '0');
    } else {
      body = s.digits.substr(0, static_cast<std::size_t>(point)) + "." +
             s.digits.substr(static_cast<std::size_t>(point));
    }
  } else {
    body = exponentForm(s);
  }
  return (isNegative(v) ? "-" : " ") + body;
}

// The field's text, from the reference rounding.
inline std::string expectedField(const Field& f, float v) {
  const double magnitude = std::fabs(static_cast<double>(v));
  const bool negative = isNegative(v);
  const std::string rounded = halfUpFixed(magnitude, f.decimals);
  const std::size_t point = rounded.find('.');
  std::string integerPart = rounded.substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : rounded.substr(point + 1);
  if (integerPart == "0" && f.hasPoint) integerPart.clear();
  std::string body = (negative ? "-" : "") + integerPart + (f.hasPoint ? "." + fraction : "");
  const std::size_t width = f.length;
  if (body.size() <= width) {
    if (integerPart.empty() && body.size() < width) body.insert(negative ? 1 : 0, "0");
    return std::string(width - body.size(), ' ') + body;
  }
  if (body.size() - width > 4) {
    return std::string("%") + (negative ? "-" : "") + exponentForm(halfUpSignificant(magnitude, 7));
  }
  return "%" + body;
}

inline std::string show(float v) {
  char text[64];
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  std::snprintf(text, sizeof text, "%.9g (bits %08x)", static_cast<double>(v), bits);
  return text;
}

// The float next to v away from zero, less v: what reading a decimal back may add.
inline long double ulp(float v) {
  return std::fabs(static_cast<long double>(std::nextafter(std::fabs(v), INFINITY)) - std::fabs(v));
}

inline std::string checkFree(float v) {
  const std::string where = "formatNumber(" + show(v) + "): ";
  std::string text;
  try {
    text = formatNumber(v);
  } catch (const FatalError& error) {
    if (std::isfinite(v)) return where + "a finite value raised " + error.what();
    if (error.fault() != Fault::Overflow) return where + "raised " + error.what();
    return {};
  } catch (...) {
    return where + "threw something else than a fatal error";
  }
  if (!std::isfinite(v)) return where + "gave \"" + text + "\" instead of Overflow";
  const std::string expected = expectedFree(v);
  if (text != expected) return where + "gave \"" + text + "\", expected \"" + expected + "\"";
  const ParsedLine back = parseNumberLine(text);
  const long double tolerance = std::fabs(static_cast<long double>(v)) * 5e-7L + ulp(v);
  if (back.status != ParsedLine::Status::Number ||
      std::fabs(static_cast<long double>(back.value) - v) > tolerance) {
    return where + "\"" + text + "\" does not read back within 7 significant digits";
  }
  return {};
}

inline std::string checkUsing(const std::string& pattern, float v) {
  const std::string where = "formatUsing(\"" + pattern + "\", " + show(v) + "): ";
  const std::optional<Field> field = fieldOf(pattern);
  std::string text;
  try {
    text = formatUsing(pattern, v);
  } catch (const FatalError& error) {
    if (!field) {
      if (error.fault() != Fault::IllegalFunctionCall)
        return where + "no field, yet raised " + error.what();
      return {};
    }
    if (std::isfinite(v) || error.fault() != Fault::Overflow)
      return where + "raised " + error.what();
    return {};
  } catch (...) {
    return where + "threw something else than a fatal error";
  }
  if (!field) return where + "no field, yet gave \"" + text + "\"";
  if (!std::isfinite(v)) return where + "gave \"" + text + "\" instead of Overflow";

  const std::string expected = pattern.substr(0, field->start) + expectedField(*field, v) +
                               pattern.substr(field->start + field->length);
  if (text != expected) return where + "gave \"" + text + "\", expected \"" + expected + "\"";

  // The field alone, then the properties that hold whatever the reference says.
  const std::size_t suffix = pattern.size() - field->start - field->length;
  const std::string shown = text.substr(field->start, text.size() - field->start - suffix);
  if (pattern == "###.###" && std::fabs(v) < 99.9995f && (shown.size() != 7 || shown[0] == '%'))
    return where + "\"###.###\" is not a field of 7 characters";
  if (shown.front() == '%') return {};
  if (shown.size() != field->length) return where + "the field is not as wide as the pattern's";
  // A value that rounds to 0 in a field with no position left for the "0" shows no digit
  // at all ("-." through "#.").
  const bool digitless = shown.find_first_of("0123456789") == std::string::npos;
  const ParsedLine back = digitless ? ParsedLine{} : parseNumberLine(shown);
  const long double half = 0.5L * std::pow(10.0L, -field->decimals);
  if (back.status != ParsedLine::Status::Number ||
      std::fabs(static_cast<long double>(back.value) - v) > half + ulp(back.value) + ulp(v)) {
    return where + "the field \"" + shown + "\" does not read back within half a unit";
  }
  return {};
}

}  // namespace numberformat

inline std::string checkNumberFormat(std::string_view data) {
  using namespace numberformat;
  unsigned char head[5] = {};
  std::memcpy(head, data.data(), std::min<std::size_t>(data.size(), sizeof head));
  float value;
  std::memcpy(&value, head, sizeof value);
  const std::string rest(data.size() > 5 ? data.substr(5) : std::string_view());
  constexpr std::size_t kChoices = std::size(kProgramPatterns) + 1;
  const std::size_t choice = head[4] % kChoices;
  const std::string& pattern =
      choice < std::size(kProgramPatterns) ? kProgramPatterns[choice] : rest;

  if (std::string failure = checkFree(value); !failure.empty()) return failure;
  return checkUsing(pattern, value);
}

}  // namespace cuchilla::fuzz

// The console's number texts.
//
// Every rounding here is half up (away from zero in magnitude) on the exact decimal value
// of the float, never on a binary approximation and never half to even. To get there the
// magnitude is first written out as its exact decimal expansion (a float has at most 112
// significant decimal digits, denormals included; printf of the value as a double with
// enough digits gives them all exactly), and the digit string is then rounded by hand:
// printf's own rounding is half to even and cannot be used.
//
// A magnitude is held as a Decimal: digits d1 d2 ... without leading or trailing zeros and
// the position of the decimal point, value = 0.d1d2... x 10^point (point counts the digits
// before the decimal point; it is 0 or negative for a magnitude below 1). No digits is 0.
#include "display/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

struct Decimal {
  std::string digits;
  int point = 0;
  bool isZero() const { return digits.empty(); }
};

constexpr int kSignificantDigits = 7;

void stripTrailingZeros(Decimal& d) {
  const auto last = d.digits.find_last_not_of('0');
  d.digits.erase(last == std::string::npos ? 0 : last + 1);
}

// The exact decimal expansion of |value|; value is finite.
Decimal exactDecimal(float value) {
  Decimal d;
  if (value == 0) return d;
  // "d.ddd...e+XX" with 160 digits after the point: more than any float needs, so the
  // text is exact and printf never rounds it.
  char text[200];
  const int length =
      std::snprintf(text, sizeof text, "%.160e", std::fabs(static_cast<double>(value)));
  const std::string_view view(text, static_cast<std::size_t>(length));
  const auto e = view.find('e');
  d.digits.reserve(e);
  for (std::size_t i = 0; i < e; ++i) {
    if (view[i] != '.') d.digits.push_back(view[i]);
  }
  int exponent = 0;
  std::from_chars(view.data() + e + (view[e + 1] == '+' ? 2 : 1), view.data() + view.size(),
                  exponent);
  d.point = exponent + 1;
  stripTrailingZeros(d);
  return d;
}

// Keeps the first `keep` digits of d (keep may be 0 or negative: the kept part is then
// zero), rounding half up on the digits dropped; a carry out of the first digit moves
// the point ("9995" kept to 3 gives "1" with the point one further right).
Decimal roundToDigits(Decimal d, int keep) {
  if (keep < 0 || d.isZero()) return {};
  if (static_cast<std::size_t>(keep) >= d.digits.size()) return d;
  const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
  d.digits.resize(static_cast<std::size_t>(keep));
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') {
      d.digits[static_cast<std::size_t>(i)] = '0';
      --i;
    }
    if (i >= 0) {
      ++d.digits[static_cast<std::size_t>(i)];
    } else {
      d.digits.insert(d.digits.begin(), '1');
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

// The exponent form of a nonzero magnitude already rounded to 7 significant digits:
// "1E+07", "1.5E-08", "1.234568E+07". The exponent of a float has at most two digits.
std::string exponentText(const Decimal& d) {
  std::string text(1, d.digits[0]);
  if (d.digits.size() > 1) {
    text += '.';
    text.append(d.digits, 1);
  }
  const int exponent = d.point - 1;
  const int size = std::abs(exponent);
  text += exponent < 0 ? "E-" : "E+";
  text += static_cast<char>('0' + size / 10);
  text += static_cast<char>('0' + size % 10);
  return text;
}

// The fixed form of a magnitude: no 0 before the point, no point without digits after it.
std::string fixedText(const Decimal& d) {
  const int count = static_cast<int>(d.digits.size());
  if (d.isZero()) return "0";
  if (d.point <= 0) {
    std::string text(1, '.');
    text.append(static_cast<std::size_t>(-d.point), '0');
    return text + d.digits;
  }
  if (count <= d.point)
    return d.digits + std::string(static_cast<std::size_t>(d.point - count), '0');
  std::string text = d.digits.substr(0, static_cast<std::size_t>(d.point));
  text += '.';
  return text + d.digits.substr(static_cast<std::size_t>(d.point));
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

// The field's text for a finite value (see formatUsing).
std::string fieldText(const Field& field, float value) {
  const int width = static_cast<int>(field.length);
  const bool negative = isNegative(value);
  const Decimal exact = exactDecimal(value);
  const Decimal rounded = roundToDecimals(exact, field.decimals);

  // The integer digits ("" when the integer part is 0) and the fraction of exactly
  // `decimals` digits.
  std::string integerPart;
  std::string fraction;
  const int count = static_cast<int>(rounded.digits.size());
  for (int k = 0; k < rounded.point; ++k) {
    integerPart += k < count ? rounded.digits[static_cast<std::size_t>(k)] : '0';
  }
  for (int k = rounded.point; k < rounded.point + field.decimals; ++k) {
    fraction += (k >= 0 && k < count) ? rounded.digits[static_cast<std::size_t>(k)] : '0';
  }
  // Without a point the integer part must show: 0.3 through "###" is "0".
  if (integerPart.empty() && !field.hasPoint) integerPart.push_back('0');

  std::string body = integerPart;
  if (field.hasPoint) {
    body += '.';
    body += fraction;
  }
  if (negative) body.insert(body.begin(), '-');

  const int needed = static_cast<int>(body.size());
  if (needed <= width) {
    // The optional "0" before the point, when a position is free for it.
    if (integerPart.empty() && needed < width) {
      body.insert(negative ? 1 : 0, 1, '0');
    }
    return std::string(static_cast<std::size_t>(width) - body.size(), ' ') + body;
  }
  // Too wide. Up to four positions over: the whole text after "%", in the field's form
  // with its decimals ("%100000", "%12345.678", "%-100.000"). More than four over: "%"
  // and the exponent form of the free format (7 significant digits, no zeros ending the
  // fraction, "-" kept but no sign blank), used even for a value the free format would
  // show in fixed form ("##" with 1000000 gives "%1E+06").
  if (needed - width > 4) {
    return std::string("%") + (negative ? "-" : "") +
           exponentText(roundToDigits(exact, kSignificantDigits));
  }
  return "%" + body;
}

}  // namespace

std::string formatNumber(float value) {
  requireFinite(value);
  const std::string sign = isNegative(value) ? "-" : " ";
  const Decimal d = roundToDigits(exactDecimal(value), kSignificantDigits);
  if (d.isZero()) return " 0";
  const int fractionDigits = static_cast<int>(d.digits.size()) - d.point;
  const bool fixed = d.point <= kSignificantDigits && fractionDigits <= kSignificantDigits;
  return sign + (fixed ? fixedText(d) : exponentText(d));
}

std::string compactNumber(float value) {
  std::string text = formatNumber(value);
  if (text.front() == ' ') text.erase(0, 1);
  return text;
}

std::string formatUsing(std::string_view pattern, float value) {
  Field field;
  if (!findField(pattern, field)) throw FatalError(Fault::IllegalFunctionCall);
  requireFinite(value);
  std::string text(pattern.substr(0, field.start));
  text += fieldText(field, value);
  text += pattern.substr(field.start + field.length);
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

// SPDX-License-Identifier: GPL-3.0-or-later
// The console's number texts: free format, printUsing patterns and the typed line of
// inputNumber, as tables of {input, expected} rows.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/Fault.h"
#include "display/NumberFormat.h"

namespace cuchilla {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

template <typename Call>
void expectFatal(Call call, Fault fault) {
  try {
    call();
    ADD_FAILURE() << "no fatal error";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.fault(), fault) << error.what();
  }
}

struct FreeCase {
  float value;
  const char* text;
};

TEST(FormatNumber, FreeFormat) {
  const FreeCase cases[] = {
      // Exact expansion 1785.7139892578125 rounded half up to 7 digits.
      {1785.714f, " 1785.714"},
      {-1785.714f, "-1785.714"},
      {.1f, " .1"},
      {.05f, " .05"},
      {-.5f, "-.5"},
      {1, " 1"},
      {100, " 100"},
      {20000, " 20000"},
      {6.66f, " 6.66"},
      // The focal-ratio texts of the menu panel: "f/" and this text without its blank.
      {8, " 8"},
      {6.5f, " 6.5"},
      {12.5f, " 12.5"},
      {10, " 10"},
      // Zero; a negative zero shows no sign.
      {0.0f, " 0"},
      {-0.0f, " 0"},
      // Fixed form up to 7 digits before the point, exponent form beyond.
      {9999999, " 9999999"},
      {-9999999, "-9999999"},
      {10000000, " 1E+07"},
      {-10000000, "-1E+07"},
      {12345678, " 1.234568E+07"},
      {123456.7f, " 123456.7"},
      {1000000, " 1000000"},
      // Fixed form down to a last digit on the 7th decimal, exponent form beyond.
      {1e-7f, " .0000001"},
      {.1234567f, " .1234567"},
      {.01234567f, " 1.234567E-02"},
      {1.5e-8f, " 1.5E-08"},
      {-1.5e-8f, "-1.5E-08"},
      {1.23456789e-5f, " 1.234568E-05"},
      // Half up, not half to even: 1234568.5 is exact in single precision.
      {1234568.5f, " 1234569"},
      {1234567.5f, " 1234568"},
      // Carries of the rounding: 99999.99609375 is exact; 9.99999996e-8 rounds to 1E-07,
      // which then stands in fixed form.
      {99999.99609375f, " 100000"},
      {9.99999996e-8f, " .0000001"},
      // 9999999.5 is no float: it is stored as 1E+07. The float nearest .99999995 is
      // .99999994039..., whose 7 digits are .9999999.
      {9999999.5f, " 1E+07"},
      {.99999995f, " .9999999"},
      // The range ends, denormals included.
      {FLT_MAX, " 3.402823E+38"},
      {-FLT_MAX, "-3.402823E+38"},
      {FLT_MIN, " 1.175494E-38"},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
      {-std::numeric_limits<float>::denorm_min(), "-1.401298E-45"},
  };
  for (const FreeCase& c : cases) {
    EXPECT_EQ(formatNumber(c.value), c.text) << "value " << c.value;
  }
}

TEST(FormatNumber, InfinityAndNaNAreOverflow) {
  for (float value : {kInfinity, -kInfinity, kNaN}) {
    expectFatal([value] { formatNumber(value); }, Fault::Overflow);
  }
}

struct UsingCase {
  const char* pattern;
  float value;
  const char* text;
};

TEST(FormatUsing, Patterns) {
  const UsingCase cases[] = {
      // The panel of the main menu: every value ends in the field's last column.
      {"   Diámetro del Espejo ...... #####", 150, "   Diámetro del Espejo ......   150"},
      {"   Distancia focal .......... #####", 1200, "   Distancia focal ..........  1200"},
      {"   Radio de curvatura ....... #####", 2400, "   Radio de curvatura .......  2400"},
      {"   Coef.de deformación ......   ###", -1, "   Coef.de deformación ......    -1"},
      {"   Número de zonas ..........    ##", 4, "   Número de zonas ..........     4"},
      {"#####", 1199.6f, " 1200"},
      // The conic constant: halves away from zero, "-" kept on a value rounded to 0.
      {"###", -1, " -1"},
      {"###", -.5f, " -1"},
      {"###", -.25f, " -0"},
      {"###", .3f, "  0"},
      {"###", .5f, "  1"},
      {"###", 2.5f, "  3"},
      {"###", 0.0f, "  0"},
      {"###", -0.0f, "  0"},
      // Zone numbers and suggested radii.
      {"##", 1, " 1"},
      {"##", 10, "10"},
      {"###", 44, " 44"},
      {"###", 100, "100"},
      {"###", 76.5f, " 77"},
      // The results table: "0" before the point where a position is free.
      {"###.###", .5f, "  0.500"},
      {"###.###", .1f, "  0.100"},
      {"###.###", .635f, "  0.635"},
      {"###.###", 40, " 40.000"},
      {"###.###", -.0006f, " -0.001"},
      {"###.###", .0006f, "  0.001"},
      {"###.###", -.0004f, " -0.000"},
      {"###.###", 0.0f, "  0.000"},
      {"###.###", -0.0f, "  0.000"},
      {"###.###", 999.999f, "999.999"},
      {"###.###", -99.999f, "-99.999"},
      // Half up on the exact value: .15f is .150000006, .35f is .349999994, .25 exact.
      {"#.#", .15f, "0.2"},
      {"#.#", .35f, "0.3"},
      {"#.#", .25f, "0.3"},
      {"#.#", -.25f, "-.3"},
      // No position free for the "0".
      {".##", .5f, ".50"},
      {"#.##", -.5f, "-.50"},
      // A point touching the run of "#" belongs to the field, even without decimals.
      {"x ##. y", 12, "x 12. y"},
      // Too wide: the whole text after "%", up to four positions over.
      {"#####", 100000, "%100000"},
      {"#####", -100000, "%-100000"},
      {"#####", 100000000, "%100000000"},
      {"##", 99.5f, "%100"},
      {"###", 1000, "%1000"},
      {"###", -100, "%-100"},
      {"###.###", 1000, "%1000.000"},
      {"###.###", -100, "%-100.000"},
      {"###.###", -99.9996f, "%-100.000"},
      {"###.###", 12345.678f, "%12345.678"},
      {"###.###", 1000000, "%1000000.000"},
      {".##", 1.5f, "%1.50"},
      {"Radio #####.", 100000, "Radio %100000."},
      // More than four positions over: the exponent form of the free format.
      {"#####", 1e9f, "%1E+09"},
      {"#####", -1e10f, "%-1E+10"},
      {"##", 1000000, "%1E+06"},
      {"###.###", 10000000, "%1E+07"},
      {"###.###", 123456789.0f, "%1.234568E+08"},
  };
  for (const UsingCase& c : cases) {
    EXPECT_EQ(formatUsing(c.pattern, c.value), c.text)
        << "pattern \"" << c.pattern << "\" value " << c.value;
  }
}

TEST(FormatUsing, PatternWithoutFieldIsIllegalFunctionCall) {
  for (const char* pattern : {"", "no field", "a...b", "mm. "}) {
    expectFatal([pattern] { formatUsing(pattern, 1); }, Fault::IllegalFunctionCall);
  }
}

TEST(FormatUsing, InfinityAndNaNAreOverflow) {
  for (float value : {kInfinity, -kInfinity, kNaN}) {
    expectFatal([value] { formatUsing("###.###", value); }, Fault::Overflow);
  }
}

struct LineCase {
  const char* line;
  ParsedLine::Status status;
  float value;
};

TEST(ParseNumberLine, TypedLines) {
  using S = ParsedLine::Status;
  const LineCase cases[] = {
      {"", S::Number, 0},
      {"   ", S::Number, 0},
      {"  12  ", S::Number, 12},
      {"200", S::Number, 200},
      {"-.5", S::Number, -.5f},
      {"5.", S::Number, 5},
      {".5", S::Number, .5f},
      {"+5", S::Number, 5},
      {"-7.25", S::Number, -7.25f},
      {"1E3", S::Number, 1000},
      {"1E+3", S::Number, 1000},
      {"1e-5", S::Number, 1e-5f},
      {"2.5d2", S::Number, 250},
      {"1D-1", S::Number, .1f},
      {"0.1", S::Number, .1f},
      {"1785.714", S::Number, 1785.714f},
      {"3.4028235e38", S::Number, FLT_MAX},
      {"1e-45", S::Number, std::numeric_limits<float>::denorm_min()},
      {"1e-50", S::Number, 0},
      {"1e0000000000000000000003", S::Number, 1000},
      {"0e99999999999", S::Number, 0},
      {"1e40", S::Overflow, 0},
      {"-1e39", S::Overflow, 0},
      {"3.40282357e38", S::Overflow, 0},
      {"1e99999999999", S::Overflow, 0},
      {"1,2", S::RedoFromStart, 0},
      {"1 2", S::RedoFromStart, 0},
      {"abc", S::RedoFromStart, 0},
      {"12a", S::RedoFromStart, 0},
      {".", S::RedoFromStart, 0},
      {"-.", S::RedoFromStart, 0},
      {"+", S::RedoFromStart, 0},
      {"-", S::RedoFromStart, 0},
      {"1e", S::RedoFromStart, 0},
      {"1e+", S::RedoFromStart, 0},
      {"e5", S::RedoFromStart, 0},
      {"--1", S::RedoFromStart, 0},
      {"1.2.3", S::RedoFromStart, 0},
      {"\t1", S::RedoFromStart, 0},
      {"1\t", S::RedoFromStart, 0},
      {"- 1", S::RedoFromStart, 0},
  };
  for (const LineCase& c : cases) {
    const ParsedLine parsed = parseNumberLine(c.line);
    EXPECT_EQ(parsed.status, c.status) << "line \"" << c.line << "\"";
    if (c.status == S::Number) {
      EXPECT_EQ(parsed.value, c.value) << "line \"" << c.line << "\"";
    }
  }
}

// The exact expansion as the C library prints it: the float as a double with 160 digits
// after the point is more than any float needs, so printf writes every digit exactly.
std::string printfDigits(float value, int& point) {
  char text[200];
  std::snprintf(text, sizeof text, "%.160e", std::fabs(static_cast<double>(value)));
  std::string digits;
  const char* p = text;
  for (; *p != 'e'; ++p)
    if (*p != '.') digits += *p;
  point = std::atoi(p + 1) + 1;
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  if (digits.empty()) point = 0;
  return digits;
}

float fromBits(std::uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The floats whose expansions are checked: every exponent, denormals included, with the
// significands at its edges and random ones; powers of two and of ten, halves and
// other short fractions; and random bit patterns over the whole range.
std::vector<float> expansionCases() {
  std::vector<float> values;
  std::mt19937 random(12);
  for (std::uint32_t exponent = 0; exponent < 255; ++exponent) {
    for (std::uint32_t significand : {0u, 1u, 2u, 3u, 0x400000u, 0x400001u, 0x7FFFFEu, 0x7FFFFFu})
      values.push_back(fromBits(exponent << 23 | significand));
    for (int i = 0; i < 64; ++i) values.push_back(fromBits(exponent << 23 | (random() & 0x7FFFFF)));
  }
  for (int k = -149; k <= 127; ++k) values.push_back(std::ldexp(1.0f, k));
  for (int k = -45; k <= 38; ++k)
    values.push_back(std::strtof(("1e" + std::to_string(k)).c_str(), nullptr));
  for (int k = 0; k < 2000; ++k) {
    values.push_back(k + 0.5f);
    values.push_back(k / 8.0f);
    values.push_back(k / 1000.0f);
    values.push_back(-k * 0.1f);
  }
  for (int i = 0; i < 100000; ++i) values.push_back(fromBits(random()));
  return values;
}

TEST(ExactDecimal, EveryDigitAsPrintfWritesIt) {
  int checked = 0;
  for (const float value : expansionCases()) {
    if (!std::isfinite(value)) continue;
    int point = 0;
    const std::string expected = printfDigits(value, point);
    const ExactDecimal d = exactDecimal(value);
    ASSERT_LE(d.count, 112) << std::hexfloat << value;
    ASSERT_EQ(std::string(d.digits, static_cast<std::size_t>(d.count)), expected)
        << std::hexfloat << value;
    ASSERT_EQ(d.point, point) << std::hexfloat << value;
    ++checked;
  }
  EXPECT_GT(checked, 100000);
}

TEST(ExactDecimal, TheLongestAndShortestExpansions) {
  // The least denormal, 2^-149, and the largest float, 2^104 x (2^24 - 1).
  const ExactDecimal least = exactDecimal(std::numeric_limits<float>::denorm_min());
  EXPECT_EQ(least.point, -44);
  EXPECT_EQ(least.count, 105);
  EXPECT_EQ(std::string(least.digits, 8), "14012984");
  const ExactDecimal largest = exactDecimal(-FLT_MAX);
  EXPECT_EQ(std::string(largest.digits, static_cast<std::size_t>(largest.count)),
            "34028234663852885981170418348451692544");  // 3.4...440: no trailing zero
  EXPECT_EQ(largest.point, 39);
  EXPECT_TRUE(exactDecimal(-0.0f).isZero());
  EXPECT_EQ(exactDecimal(0.0f).point, 0);
}

// appendNumber and appendUsing add to what the text holds.
TEST(FormatNumber, AppendedTextsFollowWhatIsThere) {
  std::string text = "x";
  appendNumber(text, -2.5f);
  appendUsing(text, " [##.#]", 3.25f);
  EXPECT_EQ(text, "x-2.5 [ 3.3]");
}

}  // namespace
}  // namespace cuchilla

// SPDX-License-Identifier: GPL-3.0-or-later
// Entries at the edges of what the arithmetic can hold, typed through the whole program:
// each ends in the fatal report with its message, on standard error and on the screen
// that the report leaves waiting for its key (the script runs out there, so that screen is
// last.txt), or in a sound result, checked where the screens show it. The expected
// figures follow from the reduction's single-precision arithmetic.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Run.h"

namespace cuchilla {
namespace {

using testing::runScript;
using testing::slice;

// A session with D = 200 mm, F = 1000 mm and b = -1 (unless given), one zone per radius
// ("" takes the suggestion), the readings and the magnification, then `after`.
std::string session(const std::vector<std::string>& radii, const std::vector<std::string>& readings,
                    const std::string& magnification, const std::string& after,
                    const std::string& conic = "-1") {
  std::string keys = "\n200\n1000\n" + std::to_string(radii.size()) + "\n" + conic + "\n";
  for (const std::string& radius : radii) keys += radius + "\n";
  for (const std::string& reading : readings) keys += reading + "\n";
  return keys + magnification + "\n" + after;
}

// The results table and the graph, then the program ends.
const std::string kTableAndGraph = "1{snap table}x2{snap graph}x\n5";

struct Shown {
  const char* snap;
  int row;
  int column;  // of the first character, counted from 1
  std::string text;
};

struct ExtremeCase {
  const char* name;
  std::string script;
  int status;
  const char* message;  // of the fatal report, for status 1
  std::vector<Shown> shown;
};

const std::string kBlankRow(80, ' ');

// Block 1 of the results table: zone i on row 3 + i; block 2: on row 17 + i; the k-th
// column of a block starts at text column 11k - 3.
const ExtremeCase kCases[] = {
    // Zone 2's reading is the whole error: the correction is its weighted share,
    // 3e38 x (SlopeFactor x width of zone 2) / weightSum = 1.014E+38, too wide for
    // "###.###"; in single precision the profile no longer comes back to 0 at the edge
    // (runningHeight 1.0E+31), so the graph shows no error line.
    {"ReadingOf3e38WithANormalMirror",
     session({"", "", ""}, {"0", "3e38", "0"}, "", kTableAndGraph),
     0,
     "",
     {{"table", 5, 63, "%3E+38"},
      {"table", 19, 8, "%-3E+38"},
      {"table", 18, 19, "%1.014E+38"},
      {"table", 19, 19, "%1.014E+38"},
      {"graph", 28, 1, kBlankRow}}},
    // The corrected error of zone 2, 3e38 + 1.0E+38, leaves the single range.
    {"ReadingsAtBothEndsOfTheRange",
     session({"", "", ""}, {"3e38", "-3e38", "3e38"}, "", ""),
     1,
     "Overflow",
     {{"last", 25, 1, "Cálculos en curso..."}, {"last", 26, 1, "Overflow" + std::string(72, ' ')}}},
    // Y multiplies every height and is divided out of the error: 1/3.06 of a wavelength,
    // as with Y = 1 below, although the heights reach 3.3E+37.
    {"MagnificationOf1e38",
     session({"", "", ""}, {"0", "1.2", "2.6"}, "1e38", kTableAndGraph),
     0,
     "",
     {{"graph", 6, 5, "Y = 1E+38 "},
      {"graph", 11, 9, "/ 1E+37 "},
      {"table", 18, 41, "%1.160714E+"},
      {"graph", 28, 1, "Max. surface error for λ = 5600 Å: λ / 3.06 "},
      {"graph", 28, 48, "( wavefront error: λ / 1.52 )"}}},
    {"MagnificationOf1",
     session({"", "", ""}, {"0", "1.2", "2.6"}, "1", kTableAndGraph),
     0,
     "",
     {{"table", 18, 41, "  0.012"},
      {"graph", 28, 1, "Max. surface error for λ = 5600 Å: λ / 3.06 "},
      {"graph", 28, 48, "( wavefront error: λ / 1.52 )"}}},
    // Slope factors of about 1E-45 times widths of 0.001 mm: weightSum underflows to 0.
    {"TinyMagnificationAndRadiiUnderflowTheWeights",
     session({".001", ".002", ".003"}, {"0", "0", "0"}, "1e-38", ""),
     1,
     "Division by zero",
     {{"last", 25, 1, "Cálculos en curso..."},
      {"last", 26, 1, "Division by zero" + std::string(64, ' ')}}},
    // Zone 2 has width 0 and mean radius 40: its height step is 0.
    {"TwoEqualRadiiGiveAZoneOfWidthZero",
     session({"40", "40", "100"}, {"0", "0.1", "2.6"}, "", kTableAndGraph),
     0,
     "",
     {{"table", 5, 19, " 40.000"},
      {"table", 5, 30, "  0.000"},
      {"table", 19, 63, "  0.000"},
      {"table", 20, 63, " -0.442"},
      {"graph", 28, 1, "Max. surface error for λ = 5600 Å: λ / 2.26 "},
      {"graph", 28, 48, "( wavefront error: λ / 1.12 )"}}},
    // 120 then 100: zone 2 has width -20 and mean radius 110, used with their signs.
    {"RadiiThatDoNotGrow",
     session({"120", "100"}, {"0", "0.5"}, "", kTableAndGraph),
     0,
     "",
     {{"table", 5, 19, "110.000"},
      {"table", 5, 30, "-20.000"},
      {"table", 19, 63, " -2.298"},
      {"graph", 2, 78, "100"},
      {"graph", 28, 1, "Max. surface error for λ = 5600 Å: λ / .44 "},
      {"graph", 28, 48, "( wavefront error: λ / .21 )"}}},
    {"NegativeFirstRadius",
     session({"-10", "50", "100"}, {"0", "0.1", "2.6"}, "", kTableAndGraph),
     0,
     "",
     {{"table", 4, 8, "-10.000"},
      {"table", 4, 19, " -5.000"},
      {"table", 4, 30, "-10.000"},
      {"graph", 2, 1, "-10"},
      {"graph", 28, 1, "Max. surface error for λ = 5600 Å: λ / 2 "},
      {"graph", 28, 48, "( wavefront error: λ / 1 )"}}},
    // The label of 0.5 of 100 belongs left of column 1: it is shown from column 1. The
    // heights (about 3E-5) are close to the resolution of a single around 80, which
    // gives 1/26214 rather than the 1/28389 of exact arithmetic.
    {"FirstRadiusOfAHalfOfAHundred",
     session({"0.5", "100"}, {"0", "0"}, "", kTableAndGraph),
     0,
     "",
     {{"graph", 2, 1, ".5 "},
      {"graph", 2, 78, "100"},
      {"graph", 28, 1, "Max. surface error for λ = 5600 Å: λ / 26214 "},
      {"graph", 28, 48, "( wavefront error: λ / 13107 )"}}},
    // On a sphere with readings 0 nothing overflows in the reduction, but on the graph the
    // radius 1E+8 lies 1E+8 x 256 / 1E-30 units to the right: "Overflow" where the cursor
    // stands, below the header.
    {"RadiusFarBeyondTheLastOneOnTheGraph",
     session({"1e8", "1e-30"}, {"0", "0"}, "", "2", "0"),
     1,
     "Overflow",
     {{"last", 11, 1, "    ↕ λ / .1 "}, {"last", 12, 1, "Overflow" + std::string(72, ' ')}}},
    // A number beyond the single range is no entry: the prompt asks again.
    {"DiameterBeyondTheSingleRange",
     "\n1e39\n{snap redo}200\n1000\n3\n-1\n\n\n\n0\n1.2\n2.6\n\n5",
     0,
     "",
     {{"redo", 26, 1, "Overflow "},
      {"redo", 27, 1, "Redo from start "},
      {"redo", 28, 1, "      Diámetro espejo = mm. ? "}}},
};

void PrintTo(const ExtremeCase& c, std::ostream* os) {
  *os << c.name;
}

class ExtremeEntries : public ::testing::TestWithParam<ExtremeCase> {};

TEST_P(ExtremeEntries, EndAsTheArithmeticSays) {
  const ExtremeCase& c = GetParam();
  const testing::ScriptRun run = runScript(c.script);
  ASSERT_EQ(run.status, c.status) << run.stderrText;
  EXPECT_EQ(run.stderrText, c.status == 1 ? std::string("cuchilla: ") + c.message + "\n" : "");
  for (const Shown& s : c.shown) {
    const std::string row = run.row(s.snap, s.row);
    EXPECT_EQ(slice(row, static_cast<std::size_t>(s.column - 1), decodeUtf8(s.text).size()), s.text)
        << s.snap << " row " << s.row << ": " << row;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ExtremeEntries, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cuchilla

// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "entry/MirrorParameters.h"
#include "support/Harness.h"

namespace cuchilla {
namespace {

using testing::Harness;
using testing::runUntilScriptEnds;
using testing::slice;
using testing::snapRow;

const std::string kBlank(80, ' ');

// Row 25 holds the prompt being asked; row 27 the message of the last refusal.
struct BoundCase {
  const char* keys;        // typed before the snap
  const char* promptNext;  // the prompt row 25 shows at the snap
  const char* row27;       // start of row 27 at the snap ("" = blank)
};

class DiameterAndFocalLength : public ::testing::TestWithParam<BoundCase> {};

TEST_P(DiameterAndFocalLength, AreCheckedAgainstTheirBounds) {
  const BoundCase& c = GetParam();
  Harness h(std::string(c.keys) + "{snap s}x");
  h.withTitlePicture();
  runUntilScriptEnds([&] { enterMirrorParameters(h.session); });
  EXPECT_EQ(snapRow(h.dir, "s", 25).rfind(c.promptNext, 0), 0u) << snapRow(h.dir, "s", 25);
  const std::string row27 = snapRow(h.dir, "s", 27);
  if (*c.row27) {
    EXPECT_EQ(row27.rfind(c.row27, 0), 0u) << row27;
  } else {
    EXPECT_EQ(row27, kBlank);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, DiameterAndFocalLength,
    ::testing::Values(
        BoundCase{"50\n", "      Distancia focal = mm. ? ", ""},
        BoundCase{"1000\n", "      Distancia focal = mm. ? ", ""},
        BoundCase{"49.9\n", "      Diámetro espejo = mm. ? ", "      Debe ser entre 50 e 1000 mm"},
        BoundCase{"1000.5\n", "      Diámetro espejo = mm. ? ",
                  "      Debe ser entre 50 e 1000 mm"},
        BoundCase{"\n", "      Diámetro espejo = mm. ? ", "      Debe ser entre 50 e 1000 mm"},
        // The 35 blanks after a valid diameter wipe the message out.
        BoundCase{"20\n200\n", "      Distancia focal = mm. ? ", ""},
        BoundCase{"200\n199\n", "      Distancia focal = mm. ? ",
                  "      Debe ser entre  200 y 20000 "},
        BoundCase{"200\n20001\n", "      Distancia focal = mm. ? ",
                  "      Debe ser entre  200 y 20000 "},
        BoundCase{"200\n200\n", "      Cuántas zonas desea ? ", ""},
        BoundCase{"200\n20000\n", "      Cuántas zonas desea ? ", ""}));

struct SuggestionCase {
  const char* parameters;  // diameter and focal length lines
  const char* row12;       // from column 7
  float emptyEntryGives;
};

class ZoneSuggestion : public ::testing::TestWithParam<SuggestionCase> {};

TEST_P(ZoneSuggestion, IsShownHalfUpAndTakenHalfToEven) {
  const SuggestionCase& c = GetParam();
  Harness h(std::string(c.parameters) + "{snap zones}\n\n");
  h.withTitlePicture();
  enterMirrorParameters(h.session);
  EXPECT_EQ(slice(snapRow(h.dir, "zones", 12), 6, std::string(c.row12).size()), c.row12);
  EXPECT_EQ(h.test.setup.zoneCount, c.emptyEntryGives);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ZoneSuggestion,
    ::testing::Values(SuggestionCase{"200\n1200\n", "abierto a f/ 6  =  4 ", 4},
                      SuggestionCase{"50\n5000\n", "abierto a f/ 100  =  2 ", 2},
                      SuggestionCase{"1000\n1000\n", "abierto a f/ 1  =  16 ", 10},
                      SuggestionCase{"150\n1000\n", "abierto a f/ 6.66  =  3 ", 3}));

TEST(ZoneSuggestionScreen, ShowsItsBlockOnTheRowsGiven) {
  Harness h("200\n1200\n{snap zones}\n\n");
  h.withTitlePicture();
  enterMirrorParameters(h.session);
  EXPECT_EQ(slice(snapRow(h.dir, "zones", 8), 6, 26), "Número de zonas aconsejado");
  EXPECT_EQ(slice(snapRow(h.dir, "zones", 10), 6, 22), "para espejo de 200 mm.");
  EXPECT_EQ(slice(snapRow(h.dir, "zones", 15), 24, 15), "(Max. 10 zonas)");
  EXPECT_EQ(slice(snapRow(h.dir, "zones", 20), 9, 41), "( para aceptar este valor apretar ENTER )");
  for (int empty : {9, 11, 13, 14}) EXPECT_EQ(snapRow(h.dir, "zones", empty), kBlank) << empty;
}

struct ZoneCountCase {
  const char* typed;  // one or more lines
  float zoneCount;
};

class TypedZoneCount : public ::testing::TestWithParam<ZoneCountCase> {};

TEST_P(TypedZoneCount, IsCappedRoundedOrAskedAgain) {
  Harness h(std::string("200\n1200\n") + GetParam().typed + "\n");
  h.withTitlePicture();
  enterMirrorParameters(h.session);
  EXPECT_EQ(h.test.setup.zoneCount, GetParam().zoneCount);
}

INSTANTIATE_TEST_SUITE_P(Cases, TypedZoneCount,
                         ::testing::Values(ZoneCountCase{"11\n", 10}, ZoneCountCase{"2.5\n", 2},
                                           ZoneCountCase{"3.5\n", 4}, ZoneCountCase{"9.5\n", 10},
                                           ZoneCountCase{"1\n3\n", 3}, ZoneCountCase{"-3\n7\n", 7},
                                           ZoneCountCase{"1.5\n2\n", 2}, ZoneCountCase{"0\n", 4}));

TEST(ConicConstant, EmptyEntryIsTheSphereAndAnyValueIsTaken) {
  Harness sphere("200\n1200\n\n\n");
  sphere.withTitlePicture();
  enterMirrorParameters(sphere.session);
  EXPECT_EQ(sphere.test.setup.conicConstant, 0);

  Harness parabola("200\n1200\n\n{snap conic}-1\n");
  parabola.withTitlePicture();
  enterMirrorParameters(parabola.session);
  EXPECT_EQ(parabola.test.setup.conicConstant, -1);
  EXPECT_EQ(parabola.test.setup.suggestedZones, suggestedZoneCount(200, 1200));
  EXPECT_EQ(slice(snapRow(parabola.dir, "conic", 5), 9, 27), "COEFICIENTES DE DEFORMACION");
  EXPECT_EQ(slice(snapRow(parabola.dir, "conic", 12), 9, 26), "ELIPSE          -1 < b < 0");
  EXPECT_EQ(slice(snapRow(parabola.dir, "conic", 25), 0, 34), "      Coef. de deformación  (b) ? ");
}

TEST(MirrorParameters, StartOffTheGraphScreenAndKeepTheRest) {
  Harness h("200\n1200\n\n\n");
  h.withTitlePicture();
  h.test.onGraphScreen = true;
  h.test.yMagnification = 4;
  h.test.zones(7, OuterRadius) = 123;
  enterMirrorParameters(h.session);
  EXPECT_FALSE(h.test.onGraphScreen);
  EXPECT_EQ(h.test.yMagnification, 4);
  EXPECT_EQ(h.test.zones(7, OuterRadius), 123);
}

TEST(SuggestedZoneCount, IsRaisedToTwo) {
  EXPECT_NEAR(suggestedZoneCount(200, 1200), 4.07f, 0.01f);
  EXPECT_EQ(suggestedZoneCount(50, 5000), 2.0f);
  EXPECT_NEAR(suggestedZoneCount(1000, 1000), 15.85f, 0.01f);
}

}  // namespace
}  // namespace cuchilla

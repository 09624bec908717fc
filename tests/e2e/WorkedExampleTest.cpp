// SPDX-License-Identifier: GPL-3.0-or-later
// The worked example typed through the whole program, headless, as the example script does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "support/Run.h"

namespace cuchilla {
namespace {

using testing::runBinary;
using testing::ScriptRun;
using testing::slice;

class WorkedExample : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // CTest runs each test in a process of its own, in parallel: one folder per process.
    const auto dir =
        std::filesystem::path(CUCHILLA_TEST_OUT) / ("worked-example-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    run_ = new ScriptRun(runBinary("--headless --keys '" CUCHILLA_SOURCE_DIR
                                   "/examples/worked-example.keys' --out '" +
                                       dir.string() + "'",
                                   dir));
  }
  static void TearDownTestSuite() { delete run_; }
  static ScriptRun* run_;
  const ScriptRun& result() { return *run_; }
};
ScriptRun* WorkedExample::run_ = nullptr;

TEST_F(WorkedExample, EndsThroughChoiceFive) {
  EXPECT_EQ(result().status, 0) << result().stderrText;
  EXPECT_EQ(result().stderrText, "");
}

TEST_F(WorkedExample, MenuShowsTheChoicesAndTheGeneralData) {
  EXPECT_EQ(slice(result().row("menu", 3), 33, 14), "Menú Principal");
  EXPECT_EQ(slice(result().row("menu", 5), 25, 31), "1 - Resultados numéricos       ");
  EXPECT_EQ(slice(result().row("menu", 9), 25, 8), "5 - Exit");
  EXPECT_EQ(slice(result().row("menu", 13), 23, 34), "( Digitar número correspondiente )");
  EXPECT_EQ(slice(result().row("menu", 19), 31, 17), " DATOS GENERALES ");
  EXPECT_EQ(result().row("menu", 21),
            std::string(20, ' ') + "   Diámetro del Espejo ......   200" + std::string(25, ' '));
  EXPECT_EQ(slice(result().row("menu", 22), 50, 5), " 1000");
  EXPECT_EQ(slice(result().row("menu", 23), 50, 5), " 2000");
  EXPECT_EQ(slice(result().row("menu", 24), 50, 5), "  f/5");
  EXPECT_EQ(slice(result().row("menu", 25), 52, 3), " -1");
  EXPECT_EQ(slice(result().row("menu", 26), 53, 2), " 3");
  EXPECT_EQ(result().lines("menu-again.txt"), result().lines("menu.txt"));
}

TEST_F(WorkedExample, TableShowsEveryColumnOfZoneOne) {
  // Headers and values of the k-th column of a block start in text column 11k - 3.
  const auto at = [&](int row, int k, std::size_t length) {
    return slice(result().row("table", row), 11 * k - 4, length);
  };
  const char* headers[] = {"RAD.EXT.",  "RAD.MED.", "ANCH.ZONA", "  DRT(0)", " DRT(1)",  " DRO(1)",
                           " ERR.OBS.", "  CORR.",  "ERR.CORR.", "  < KN >", " PEND.TE", " < DH >"};
  const char* zoneOne[] = {" 40.000", " 20.000", " 40.000", "  0.100", "  0.000", "  0.000",
                           "  0.000", "  0.635", "  0.635", "  0.009", "  0.006", "  0.227"};
  for (int k = 1; k <= 6; ++k) {
    EXPECT_EQ(at(2, k, std::strlen(headers[k - 1])), headers[k - 1]);
    EXPECT_EQ(at(4, k, 7), zoneOne[k - 1]) << "column " << k;
    EXPECT_EQ(at(16, k, std::strlen(headers[k + 5])), headers[k + 5]);
    EXPECT_EQ(at(18, k, 7), zoneOne[k + 5]) << "column " << k + 6;
  }
  // The correction stands in every row of its column; zone 3's height step is negative.
  EXPECT_EQ(at(19, 2, 7), "  0.635");
  EXPECT_EQ(at(20, 2, 7), "  0.635");
  EXPECT_EQ(at(20, 6, 7), " -0.294");
  EXPECT_EQ(at(6, 1, 7), "100.000");
  EXPECT_EQ(result().row("table", 7), std::string(80, ' '));  // three zones only
}

TEST_F(WorkedExample, GraphShowsHeaderLabelsAndTheErrorLine) {
  EXPECT_EQ(slice(result().row("graph", 3), 4, 12), "D = mm. 200 ");
  EXPECT_EQ(slice(result().row("graph", 4), 4, 13), "F = mm. 1000 ");
  EXPECT_EQ(slice(result().row("graph", 5), 4, 6), "(F/5) ");
  EXPECT_EQ(slice(result().row("graph", 6), 4, 6), "Y = 1 ");
  EXPECT_EQ(slice(result().row("graph", 7), 4, 8), "b = -1  ");
  // The lambdas and the scale's arrow are drawn, over blanks: the text holds them too.
  EXPECT_EQ(slice(result().row("graph", 8), 0, 16), "    λ = 5600 Å  ");
  EXPECT_EQ(slice(result().row("graph", 11), 0, 14), "    ↕ λ / .1  ");
  // Labels 40, 70 and 100 at columns 31-32, 55-56 and 78-80.
  const std::string labels = result().row("graph", 2);
  EXPECT_EQ(slice(labels, 0, 1), "0");
  EXPECT_EQ(slice(labels, 29, 4), " 40 ");
  EXPECT_EQ(slice(labels, 53, 4), " 70 ");
  EXPECT_EQ(slice(labels, 76, 4), " 100");
  const std::string error = result().row("graph", 28);
  EXPECT_EQ(slice(error, 0, 43), "Max. surface error for λ = 5600 Å: λ / 3.4 ");
  EXPECT_EQ(slice(error, 47, 28), "( wavefront error: λ / 1.7 )");
}

TEST_F(WorkedExample, GraphSoundsTenTones) {
  const std::vector<std::string> expected = {"1000 1", "1500 1", "2000 1", "2500 1", "3000 1",
                                             "1000 1", "1500 1", "2000 1", "2500 1", "3000 1"};
  EXPECT_EQ(result().lines("tones.txt"), expected);
}

TEST_F(WorkedExample, MagnificationIsAskedBelowTheGraph) {
  EXPECT_EQ(slice(result().row("graph-prompt", 28), 0, 20), " Aumento escala Y = ");
  EXPECT_EQ(result().row("graph-prompt", 2), result().row("graph", 2));
}

}  // namespace
}  // namespace cuchilla

// SPDX-License-Identifier: GPL-3.0-or-later
// Whole screens of the worked example against golden PNGs in tests/golden/. A screen that
// differs is written beside its golden as NAME.actual.png; CUCHILLA_UPDATE_GOLDEN=1 rewrites
// the goldens from the current program instead.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "support/PngRead.h"
#include "support/Run.h"

namespace cuchilla {
namespace {

const std::filesystem::path kGolden = std::filesystem::path(CUCHILLA_SOURCE_DIR) / "tests/golden";

class GoldenScreens : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::filesystem::path(CUCHILLA_TEST_OUT) / ("golden-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    const auto run =
        testing::runBinary("--headless --keys '" + (kGolden / "screens.keys").string() +
                               "' --out '" + dir_.string() + "'",
                           dir_);
    status_ = run.status;
  }
  static inline std::filesystem::path dir_;
  static inline int status_ = -1;
};

TEST_P(GoldenScreens, MatchTheirGolden) {
  ASSERT_EQ(status_, 0);
  const std::string name = GetParam();
  const auto shot = dir_ / (name + ".png");
  const auto golden = kGolden / (name + ".png");
  if (std::getenv("CUCHILLA_UPDATE_GOLDEN")) {
    std::filesystem::copy_file(shot, golden, std::filesystem::copy_options::overwrite_existing);
    GTEST_SKIP() << "golden rewritten: " << golden;
  }
  ASSERT_TRUE(std::filesystem::exists(golden)) << golden;
  const RgbImage expected = readPng(golden);
  const RgbImage actual = readPng(shot);
  const bool same = expected.width == actual.width && expected.height == actual.height &&
                    expected.rgb == actual.rgb;
  if (!same) {
    const auto written = kGolden / (name + ".actual.png");
    std::filesystem::copy_file(shot, written, std::filesystem::copy_options::overwrite_existing);
    FAIL() << name << " differs from its golden; the screen is in " << written;
  }
}

INSTANTIATE_TEST_SUITE_P(WorkedExample, GoldenScreens,
                         ::testing::Values("intro", "setup", "zones", "conic", "radii", "readings",
                                           "menu", "table", "graph"));

}  // namespace
}  // namespace cuchilla

// SPDX-License-Identifier: GPL-3.0-or-later
// The inputs kept for the fuzz targets, replayed through the targets' own checks in every
// test build: the seed corpora (fuzz/corpus/<target>/) and each input a target found
// wrong, kept after the fix (fuzz/regress/<target>/). Under the sanitize preset a crash
// in one of them is reported here as well.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "../../fuzz/DrawStringCheck.h"
#include "../../fuzz/ImageCheck.h"
#include "../../fuzz/KeyScriptCheck.h"
#include "../../fuzz/NumberFormatCheck.h"
#include "../../fuzz/NumberLineCheck.h"
#include "../../fuzz/PhotosAnalysisCheck.h"
#include "../../fuzz/ProgramCheck.h"
#include "../../fuzz/ReportRecordCheck.h"
#include "../../fuzz/ReportTomlCheck.h"
#include "support/Run.h"

namespace cuchilla {
namespace {

struct Target {
  const char* name;
  std::string (*check)(std::string_view);
};

void PrintTo(const Target& target, std::ostream* os) {
  *os << target.name;
}

class FuzzInputs : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzInputs, PassTheTargetsChecks) {
  const std::filesystem::path fuzz = std::filesystem::path(CUCHILLA_SOURCE_DIR) / "fuzz";
  int seeds = 0;
  for (const char* folder : {"corpus", "regress"}) {
    const std::filesystem::path dir = fuzz / folder / GetParam().name;
    if (!std::filesystem::is_directory(dir)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (!entry.is_regular_file()) continue;
      if (std::string_view(folder) == "corpus") ++seeds;
      EXPECT_EQ(GetParam().check(testing::readFile(entry.path())), "") << entry.path();
    }
  }
  EXPECT_GT(seeds, 0) << "no seed corpus for " << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzInputs,
                         ::testing::Values(Target{"number_line", fuzz::checkNumberLine},
                                           Target{"number_format", fuzz::checkNumberFormat},
                                           Target{"draw_string", fuzz::checkDrawString},
                                           Target{"key_script", fuzz::checkKeyScript},
                                           Target{"program", fuzz::checkProgram},
                                           Target{"report_toml", fuzz::checkReportToml},
                                           Target{"report_record", fuzz::checkReportRecord},
                                           Target{"image", fuzz::checkImage},
                                           Target{"photos_analysis", fuzz::checkPhotosAnalysis}),
                         [](const auto& info) { return std::string(info.param.name); });

// The checks themselves catch what they are there for.
TEST(FuzzChecks, CatchWrongTexts) {
  EXPECT_EQ(fuzz::numberformat::expectedField(*fuzz::numberformat::fieldOf("###.###"), -0.0004f),
            " -0.000");
  EXPECT_EQ(fuzz::numberformat::expectedField(*fuzz::numberformat::fieldOf("###"), -0.25f), " -0");
  EXPECT_EQ(fuzz::numberformat::expectedField(*fuzz::numberformat::fieldOf("##"), 1e6f), "%1E+06");
  EXPECT_EQ(fuzz::numberformat::expectedField(*fuzz::numberformat::fieldOf(".##"), 0.125f), ".13");
  EXPECT_EQ(fuzz::numberformat::expectedFree(1785.714f), " 1785.714");
  EXPECT_EQ(fuzz::numberformat::expectedFree(-1.5e-8f), "-1.5E-08");
  EXPECT_EQ(fuzz::numberformat::expectedFree(0.05f), " .05");
  EXPECT_EQ(fuzz::numberformat::expectedFree(2.5e-7f), " 2.5E-07");
  EXPECT_EQ(fuzz::numberformat::expectedFree(1e-7f), " .0000001");
}

}  // namespace
}  // namespace cuchilla

// SPDX-License-Identifier: GPL-3.0-or-later
// The screenshots of the user guide against what the program draws now. The key scripts in
// docs/guide/ are rendered afresh by scripts/guide-screens.sh; every image must equal its
// committed copy in docs/guide/img/ pixel for pixel, every committed image must still be
// made by a script, and every image the two guides show must be there. A failure names the
// image; `scripts/guide-screens.sh --update` refreshes them all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <string>

#include "support/PngRead.h"
#include "support/Run.h"

namespace cuchilla {
namespace {

const std::filesystem::path kSource = CUCHILLA_SOURCE_DIR;
const std::filesystem::path kImages = kSource / "docs/guide/img";

std::set<std::string> pngNames(const std::filesystem::path& dir) {
  std::set<std::string> names;
  if (!std::filesystem::is_directory(dir)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().extension() == ".png") names.insert(entry.path().filename().string());
  return names;
}

class GuideScreens : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    rendered_ = std::filesystem::path(CUCHILLA_TEST_OUT) / ("guide-" + std::to_string(::getpid()));
    std::filesystem::remove_all(rendered_);
    const std::string command = "'" + (kSource / "scripts/guide-screens.sh").string() +
                                "' --binary '" + CUCHILLA_BINARY + "' --out '" +
                                rendered_.string() + "' >/dev/null";
    const int raw = std::system(command.c_str());
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  static inline std::filesystem::path rendered_;
  static inline int status_ = -1;
};

TEST_F(GuideScreens, EveryImageIsTheScreenTheProgramDrawsNow) {
  ASSERT_EQ(status_, 0) << "scripts/guide-screens.sh failed";
  const std::set<std::string> rendered = pngNames(rendered_);
  ASSERT_FALSE(rendered.empty());
  for (const std::string& name : rendered) {
    const auto committed = kImages / name;
    if (!std::filesystem::exists(committed)) {
      ADD_FAILURE() << "docs/guide/img/" << name << " is missing (a key script snaps it)";
      continue;
    }
    const RgbImage expected = readPng(committed);
    const RgbImage actual = readPng(rendered_ / name);
    const bool same = expected.width == actual.width && expected.height == actual.height &&
                      expected.rgb == actual.rgb;
    EXPECT_TRUE(same) << "docs/guide/img/" << name
                      << " differs from what the program draws now: " << (rendered_ / name);
  }
  for (const std::string& name : pngNames(kImages))
    EXPECT_TRUE(rendered.count(name))
        << "docs/guide/img/" << name << " is made by no key script in docs/guide/";
}

TEST_F(GuideScreens, EveryImageTheGuidesShowIsThere) {
  ASSERT_EQ(status_, 0) << "scripts/guide-screens.sh failed";
  const std::regex image(R"(\]\(guide/img/([^)]+\.png)\))");
  for (const char* guide : {"docs/guide.md", "docs/guide.en.md"}) {
    const std::string text = testing::readFile(kSource / guide);
    ASSERT_FALSE(text.empty()) << guide;
    int shown = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), image), end; it != end; ++it) {
      const std::string name = (*it)[1];
      ++shown;
      EXPECT_TRUE(std::filesystem::exists(kImages / name))
          << guide << " shows guide/img/" << name << ", which is not in docs/guide/img/";
      EXPECT_TRUE(std::filesystem::exists(rendered_ / name))
          << guide << " shows guide/img/" << name << ", which no key script in docs/guide/ snaps";
    }
    EXPECT_GT(shown, 0) << guide << " shows no screenshot";
  }
}

}  // namespace
}  // namespace cuchilla

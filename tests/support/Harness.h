// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs phases of the program in the test process on the headless device: a key script in,
// the MirrorTest, the screen's text grid and pixels, and the tone log out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>

#include "common/Utf8.h"
#include "display/Artwork.h"
#include "platform/KeyScript.h"
#include "platform/headless/HeadlessDevice.h"
#include "session/Session.h"
#include "support/Ends.h"

namespace cuchilla::testing {

inline KeyScript scriptOf(std::string_view text) {
  KeyScriptResult parsed = parseKeyScript(text);
  if (auto* error = std::get_if<KeyScriptError>(&parsed)) {
    ADD_FAILURE() << "bad key script: " << error->message;
    return {};
  }
  return std::get<KeyScript>(parsed);
}

// A folder of its own for each test, under the build tree.
inline std::filesystem::path testOutDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  auto dir = std::filesystem::path(CUCHILLA_TEST_OUT) / name;
  std::filesystem::remove_all(dir);
  return dir;
}

struct Harness {
  explicit Harness(std::string_view script)
      : dir(testOutDir()),
        device(scriptOf(script), dir),
        console(frame, device),
        graphics(frame, console),
        session{test, console, graphics} {}

  // The title picture and its tile, as the program has them before the first entry phase.
  Harness& withTitlePicture() {
    drawTitleArtwork(console, graphics, test.titleImage, test.lightCheckerTile);
    return *this;
  }

  // Text row r (1-based) of the screen as 80 characters, UTF-8, blanks where empty.
  std::string row(int r) const {
    std::u32string line;
    for (int c = 1; c <= kColumns; ++c) {
      const char32_t ch = frame.cell(r, c);
      line.push_back(ch ? ch : U' ');
    }
    return encodeUtf8(line);
  }
  // Columns first..last of row r.
  std::string cells(int r, int first, int last) const {
    std::u32string line;
    for (int c = first; c <= last; ++c) {
      const char32_t ch = frame.cell(r, c);
      line.push_back(ch ? ch : U' ');
    }
    return encodeUtf8(line);
  }
  std::string tones() const {
    std::ifstream in(dir / "tones.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path dir;
  HeadlessDevice device;
  Framebuffer frame;
  TextConsole console;
  GraphicsScreen graphics;
  MirrorTest test;
  Session session;
};

}  // namespace cuchilla::testing

namespace cuchilla::testing {

// Row r (1-based) of a saved snapshot DIR/NAME.txt, without its line feed.
inline std::string snapRow(const std::filesystem::path& dir, const std::string& name, int r) {
  std::ifstream in(dir / (name + ".txt"));
  std::string line;
  for (int i = 1; i <= r && std::getline(in, line); ++i) {
  }
  return line;
}

}  // namespace cuchilla::testing

namespace cuchilla::testing {

// count characters (not bytes) of a UTF-8 text from character `first` (0-based).
inline std::string slice(const std::string& utf8, std::size_t first, std::size_t count) {
  const std::u32string text = decodeUtf8(utf8);
  if (first >= text.size()) return {};
  return encodeUtf8(std::u32string_view(text).substr(first, count));
}

}  // namespace cuchilla::testing

// SPDX-License-Identifier: GPL-3.0-or-later
// The framebuffer blanks only the rows and runs of pixels it knows to be drawn. These tests drive
// it with every way of writing, mixed with clears, mode switches and scrolls, and compare every
// pixel and every cell after each step with a plain model that blanks everything.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/Framebuffer.h"

namespace cuchilla {
namespace {

// The framebuffer's contents as the plain rules give them.
struct Model {
  int rows = 25;
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(640 * 400, 0);
  std::vector<char32_t> cells = std::vector<char32_t>(25 * 80, 0);

  int height() const { return rows * 16; }
  void reset(ScreenMode mode) {
    rows = mode == ScreenMode::Text ? 25 : 30;
    pixels.assign(static_cast<std::size_t>(640) * height(), 0);
    cells.assign(static_cast<std::size_t>(rows) * 80, 0);
  }
  void clear() {
    std::fill(pixels.begin(), pixels.end(), 0);
    std::fill(cells.begin(), cells.end(), 0);
  }
  void scroll(int first, int last) {
    for (int row = first; row < last; ++row)
      for (int c = 0; c < 80; ++c) cells[(row - 1) * 80 + c] = cells[row * 80 + c];
    for (int c = 0; c < 80; ++c) cells[(last - 1) * 80 + c] = 0;
    for (int y = (first - 1) * 16; y < last * 16; ++y)
      for (int x = 0; x < 640; ++x)
        pixels[y * 640 + x] = y + 16 < last * 16 ? pixels[(y + 16) * 640 + x] : 0;
  }
};

void expectSame(const Framebuffer& frame, const Model& model, int step) {
  ASSERT_EQ(frame.rows(), model.rows) << "step " << step;
  ASSERT_EQ(frame.pixels().size(), model.pixels.size()) << "step " << step;
  const auto mismatch =
      std::mismatch(model.pixels.begin(), model.pixels.end(), frame.pixels().begin());
  ASSERT_TRUE(mismatch.first == model.pixels.end())
      << "step " << step << ": pixel " << (mismatch.first - model.pixels.begin());
  for (int row = 1; row <= model.rows; ++row)
    for (int column = 1; column <= 80; ++column)
      ASSERT_EQ(frame.cell(row, column), model.cells[(row - 1) * 80 + column - 1])
          << "step " << step << ": cell " << row << "," << column;
}

// One random step on both. Writes favour a few rows so that bands of every size occur.
void randomStep(std::mt19937& random, Framebuffer& frame, Model& model) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  const int h = model.height();
  const int narrowTop = pick(0, h - 1);
  auto row = [&] {
    return pick(0, 2) == 0 ? pick(0, h - 1) : std::min(h - 1, narrowTop + pick(0, 20));
  };
  const auto attribute = static_cast<std::uint8_t>(pick(0, 31));
  switch (pick(0, 11)) {
    case 0: {
      const int x = pick(0, 639), y = row();
      frame.setPixel(x, y, attribute);
      model.pixels[y * 640 + x] = attribute & 15;
      break;
    }
    case 1: {  // on or off the screen
      const int x = pick(-20, 660), y = pick(-20, h + 20);
      frame.plot(x, y, attribute);
      if (x >= 0 && y >= 0 && x < 640 && y < h) model.pixels[y * 640 + x] = attribute & 15;
      break;
    }
    case 2: {  // the whole frame to write, used for a few pixels
      std::vector<std::uint8_t>& pixels = frame.pixels();
      for (int i = 0; i < 3; ++i) {
        const int at = pick(0, 640 * h - 1);
        pixels[at] = attribute & 15;
        model.pixels[at] = attribute & 15;
      }
      break;
    }
    case 3:
    case 4: {  // a band of rows, written in full at its edges
      const int top = row(), bottom = std::min(h, top + pick(1, 40));
      std::uint8_t* out = frame.pixelRows(top, bottom);
      const int x = pick(0, 639);
      out[x] = attribute & 15;
      out[(bottom - top - 1) * 640 + 639 - x] = attribute & 15;
      model.pixels[top * 640 + x] = attribute & 15;
      model.pixels[(bottom - 1) * 640 + 639 - x] = attribute & 15;
      break;
    }
    case 5: {  // a band of rows and columns, written at its corners
      const int top = row(), bottom = std::min(h, top + pick(1, 40));
      const int left = pick(0, 639), right = pick(left + 1, std::min(640, left + pick(1, 200)));
      std::uint8_t* out = frame.pixelRows(top, bottom, left, right);
      for (const int y : {top, bottom - 1}) {
        for (const int x : {left, right - 1}) {
          out[(y - top) * 640 + x] = attribute & 15;
          model.pixels[y * 640 + x] = attribute & 15;
        }
      }
      break;
    }
    case 6:
    case 7: {
      const int r = pick(1, model.rows), c = pick(1, 80);
      const char32_t ch = static_cast<char32_t>(pick(0, 3) == 0 ? 0 : pick(32, 255));
      frame.setCell(r, c, ch);
      model.cells[(r - 1) * 80 + c - 1] = ch;
      break;
    }
    case 8: {
      const int first = pick(1, model.rows), last = pick(first - 1, model.rows);
      frame.scrollRows(first, last);
      if (last >= first) model.scroll(first, last);
      break;
    }
    case 9:
      frame.clear();
      model.clear();
      break;
    case 10:
    case 11: {
      const ScreenMode mode = pick(0, 1) ? ScreenMode::Text : ScreenMode::Graphics;
      frame.reset(mode);
      model.reset(mode);
      break;
    }
  }
}

TEST(Framebuffer, BlankingTheDrawnBandLeavesWhatBlankingEverythingLeaves) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 random(seed);
    Framebuffer frame;
    Model model;
    for (int step = 0; step < 400; ++step) {
      randomStep(random, frame, model);
      ASSERT_NO_FATAL_FAILURE(expectSame(frame, model, step)) << "seed " << seed;
    }
  }
}

// The cases a random walk may meet rarely, each checked against the plain model.
TEST(Framebuffer, BandsAtTheEdgesOfModesAndScrolls) {
  struct Case {
    const char* what;
    void (*run)(Framebuffer&, Model&);
  };
  const Case cases[] = {
      {"the graphics rows below the text screen come back blank",
       [](Framebuffer& f, Model& m) {
         f.reset(ScreenMode::Graphics), m.reset(ScreenMode::Graphics);
         std::uint8_t* out = f.pixelRows(470, 480);
         std::fill(out, out + 640 * 10, 9);
         std::fill(m.pixels.begin() + 470 * 640, m.pixels.end(), 9);
         f.reset(ScreenMode::Text), m.reset(ScreenMode::Text);
         f.reset(ScreenMode::Graphics), m.reset(ScreenMode::Graphics);
       }},
      {"a clear blanks pixels set through the whole frame",
       [](Framebuffer& f, Model& m) {
         f.pixels()[0] = 3, f.pixels()[640 * 400 - 1] = 4;
         f.clear(), m.clear();
       }},
      {"text scrolled up into the band's top row is blanked by the next clear",
       [](Framebuffer& f, Model& m) {
         f.setPixel(5, 16 * 5, 7), m.pixels[16 * 5 * 640 + 5] = 7;
         f.setCell(6, 1, U'x'), m.cells[5 * 80] = U'x';
         for (int i = 0; i < 3; ++i) f.scrollRows(1, 24), m.scroll(1, 24);
         f.setPixel(1, 399, 2), m.pixels[399 * 640 + 1] = 2;
       }},
      {"a scroll of a blank region leaves the drawn rows outside it",
       [](Framebuffer& f, Model& m) {
         f.setPixel(0, 399, 5), m.pixels[399 * 640] = 5;
         f.setCell(25, 80, U'z'), m.cells[24 * 80 + 79] = U'z';
         f.scrollRows(1, 24), m.scroll(1, 24);
       }},
  };
  for (const Case& c : cases) {
    Framebuffer frame;
    Model model;
    c.run(frame, model);
    ASSERT_NO_FATAL_FAILURE(expectSame(frame, model, 0)) << c.what;
    frame.clear(), model.clear();
    ASSERT_NO_FATAL_FAILURE(expectSame(frame, model, 1)) << c.what << ", then cleared";
  }
}

}  // namespace
}  // namespace cuchilla

// SPDX-License-Identifier: GPL-3.0-or-later
// Where the picture goes in the window, and how its rows are stretched to its height.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sdl/SdlPicture.h"

namespace cuchilla {
namespace {

TEST(PictureScale, LargestWholeScaleCentred) {
  const struct {
    int width, height;
    SDL_Rect expected;
  } cases[] = {
      {640, 480, {0, 0, 640, 480}},        {1280, 960, {0, 0, 1280, 960}},
      {1279, 960, {319, 240, 640, 480}},    // one pixel short of scale 2
      {1920, 1080, {320, 60, 1280, 960}},   // the desktop in full screen
      {3000, 1000, {860, 20, 1280, 960}},   // height decides
      {1000, 3000, {180, 1260, 640, 480}},  // width decides
      {600, 400, {-20, -40, 640, 480}},     // smaller than one scale: cut, never shrunk
  };
  for (const auto& c : cases) {
    const SDL_Rect r = pictureRect(c.width, c.height);
    EXPECT_TRUE(SDL_RectEquals(&r, &c.expected))
        << c.width << "x" << c.height << " gave " << r.x << "," << r.y << " " << r.w << "x" << r.h;
  }
}

TEST(PictureScale, WholeFactorsRepeatRows) {
  for (const auto& [rows, height] : {std::pair{480, 480}, {480, 960}, {480, 3840}, {400, 2400}}) {
    const std::vector<RowBlend> blends = rowBlends(rows, height);
    ASSERT_EQ(blends.size(), static_cast<std::size_t>(height));
    const int factor = height / rows;
    for (int y = 0; y < height; ++y) {
      EXPECT_EQ(blends[y], (RowBlend{y / factor, y / factor, 0}))
          << rows << "->" << height << " row " << y;
    }
  }
}

// Text mode at every scale: every screen row gets the same height (as many pure window
// rows, give or take one), rows only ever blend with the next, and in order.
TEST(PictureScale, TextRowsStretchEvenlyAndSharp) {
  for (int scale = 1; scale <= 16; ++scale) {
    const int height = 480 * scale;
    const std::vector<RowBlend> blends = rowBlends(400, height);
    ASSERT_EQ(blends.size(), static_cast<std::size_t>(height));
    std::vector<int> pure(400, 0);
    int blended = 0;
    for (int y = 0; y < height; ++y) {
      const RowBlend& b = blends[y];
      ASSERT_GE(b.first, 0);
      ASSERT_LT(b.second, 400);
      if (b.weight == 0) {
        EXPECT_EQ(b.first, b.second);
        ++pure[b.first];
      } else {
        ++blended;
        EXPECT_EQ(b.second, b.first + 1) << "scale " << scale << " row " << y;
        EXPECT_LT(b.weight, 256);
      }
      if (y > 0) {
        EXPECT_GE(b.first, blends[y - 1].first) << "scale " << scale << " row " << y;
      }
    }
    EXPECT_EQ(blends.front().first, 0);
    EXPECT_EQ(blends.back().second, 399);
    const int floorRows = height / 400 - (height % 400 == 0 ? 0 : 1);
    for (int row = 0; row < 400; ++row) {
      EXPECT_GE(pure[row], floorRows) << "scale " << scale << " screen row " << row;
      EXPECT_LE(pure[row], (height + 399) / 400) << "scale " << scale << " screen row " << row;
    }
    // Edges stay sharp: at most one blended window row between two screen rows.
    EXPECT_LE(blended, 399) << "scale " << scale;
  }
}

}  // namespace
}  // namespace cuchilla

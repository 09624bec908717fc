// SPDX-License-Identifier: GPL-3.0-or-later
// The graphics screen's fast paths against the plain pixel-by-pixel drawing of
// ReferenceDrawing.h, over many random cases: every pixel of the screen must be the same.
#include <gtest/gtest.h>

#include <cstring>
#include <numbers>
#include <random>
#include <sstream>

#include "GraphicsTestSupport.h"
#include "ReferenceDrawing.h"
#include "display/ByteMask.h"

namespace cuchilla::testing {
namespace {

class FastPaths : public GraphicsTest {
 protected:
  std::mt19937 random{20261224};
  reference::Screen expected;

  int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }
  float real(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); }
  bool chance(double p) { return std::bernoulli_distribution(p)(random); }

  // The reference starts from the screen as it is now.
  void copyScreen() { expected.pixels = frame.pixels(); }

  // The first pixel where the screen and the reference differ, as text; empty when none.
  std::string difference() const {
    const std::vector<std::uint8_t>& got = frame.pixels();
    if (got.size() == expected.pixels.size() &&
        std::memcmp(got.data(), expected.pixels.data(), got.size()) == 0)
      return {};
    for (std::size_t i = 0; i < got.size(); ++i) {
      if (got[i] == expected.pixels[i]) continue;
      std::ostringstream out;
      out << "pixel (" << i % 640 << ", " << i / 640 << ") is " << int{got[i]} << ", expected "
          << int{expected.pixels[i]};
      return out.str();
    }
    return "the screens differ in size";
  }

  // A screen to fill: noise of a few colors, or boxes, lines and circles over it.
  void randomScreen() {
    std::vector<std::uint8_t>& pixels = frame.pixels();
    const int colors = uniform(1, 4);
    if (chance(0.5)) {
      // Pixels not of color 0 at a density of up to 70 %.
      const auto density = static_cast<std::uint32_t>(uniform(0, 700));
      for (std::uint8_t& p : pixels) {
        const std::uint32_t bits = random();
        p = bits % 1000 < density ? static_cast<std::uint8_t>(1 + (bits >> 16) % colors) : 0;
      }
    } else {
      std::fill(pixels.begin(), pixels.end(), 0);
      for (int n = uniform(1, 40); n > 0; --n) {
        const WorldPoint a{real(-50, 690), real(-50, 530)}, b{real(-50, 690), real(-50, 530)};
        const int color = uniform(0, colors);
        switch (uniform(0, 3)) {
          case 0:
            graphics.drawLine(a, b, color);
            break;
          case 1:
            graphics.drawLine(a, b, color, LineKind::Box);
            break;
          case 2:
            graphics.drawLine(a, b, color, chance(0.5) ? LineKind::FilledBox : LineKind::Line,
                              uniform(0, 0xFFFF));
            break;
          default:
            graphics.drawEllipse(a, real(1, 300), color, real(0.2f, 3));
        }
      }
    }
  }

  Tile randomTile() {
    Tile tile(4 * static_cast<std::size_t>(uniform(1, 9)));
    for (std::uint8_t& b : tile) b = static_cast<std::uint8_t>(uniform(0, 255));
    return tile;
  }
};

// Fills of both kinds, several in turn on each screen (so that what one fill leaves in
// its map cannot mislead the next), from random points, with borders and fill colors that
// are often the colors present or each other.
TEST_F(FastPaths, FillsMatchTheReference) {
  for (int screen = 0; screen < 300; ++screen) {
    randomScreen();
    for (int fill = 0; fill < 6; ++fill) {
      copyScreen();
      const int x = uniform(-2, 641), y = uniform(-2, 481);
      const int border = uniform(0, 5), color = uniform(0, 5);
      SCOPED_TRACE(::testing::Message() << "screen " << screen << ", fill " << fill << " at (" << x
                                        << ", " << y << "), border " << border);
      if (chance(0.5)) {
        graphics.paint({static_cast<float>(x), static_cast<float>(y)}, color, border);
        reference::flood(expected, x, y, static_cast<std::uint8_t>(border),
                         [color](int, int) { return static_cast<std::uint8_t>(color); });
      } else {
        const Tile tile = randomTile();
        graphics.paintTile({static_cast<float>(x), static_cast<float>(y)}, tile, border);
        reference::flood(
            expected, x, y, static_cast<std::uint8_t>(border),
            [&tile](int px, int py) { return reference::tileAttribute(tile, px, py); });
      }
      ASSERT_EQ(difference(), "") << "paint with color " << color;
    }
  }
}

// Regions that reach every edge and corner of the screen, and spans of every length and
// alignment against the 64-pixel words of the map.
TEST_F(FastPaths, FillsReachingTheScreensEdgesMatchTheReference) {
  for (int n = 0; n < 400; ++n) {
    std::vector<std::uint8_t>& pixels = frame.pixels();
    std::fill(pixels.begin(), pixels.end(), 0);
    // Vertical bars of the border color at random columns, with gaps.
    for (int bars = uniform(0, 12); bars > 0; --bars) {
      const int x = uniform(0, 639), gap = uniform(0, 479);
      for (int y = 0; y < 480; ++y)
        if (std::abs(y - gap) > uniform(0, 3)) pixels[static_cast<std::size_t>(y) * 640 + x] = 9;
    }
    copyScreen();
    const int corner = uniform(0, 3);
    const int x = corner % 2 ? 639 : 0, y = corner / 2 ? 479 : 0;
    const Tile tile = randomTile();
    graphics.paintTile({static_cast<float>(x), static_cast<float>(y)}, tile, 9);
    reference::flood(expected, x, y, 9,
                     [&tile](int px, int py) { return reference::tileAttribute(tile, px, py); });
    ASSERT_EQ(difference(), "") << "case " << n;
  }
}

// Circles, ellipses and arcs of every size, on and off the screen and far larger than it,
// with and without a window (whose x scale makes radii that no double holds), and ellipses
// whose radii put curve points exactly on half pixels.
TEST_F(FastPaths, ArcsMatchTheReference) {
  constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;
  auto angle = [&] {
    switch (uniform(0, 5)) {
      case 0:
        return static_cast<float>(uniform(0, 8)) * std::numbers::pi_v<float> / 4;
      case 1:
        return 0.0f;
      default:
        return real(0, kTwoPi);
    }
  };
  auto radius = [&] {
    switch (uniform(0, 6)) {
      case 0:
        return real(0, 4);
      case 1:
        return static_cast<float>(uniform(0, 300));
      case 2:
        return std::exp(real(0, 16));  // up to about 9e6
      case 3:
        return std::exp(real(16, 40));  // beyond where double is used at all
      default:
        return real(0, 400);
    }
  };
  for (int n = 0; n < 20000; ++n) {
    std::vector<std::uint8_t>& pixels = frame.pixels();
    std::fill(pixels.begin(), pixels.end(), 0);
    copyScreen();
    long double scale = 1;
    if (n % 4 == 3) {
      const float x1 = real(-100, 100), x2 = x1 + std::exp(real(0, 9)) * (chance(0.5) ? 1 : -1);
      const float y1 = real(-100, 100), y2 = y1 + real(1, 1000);
      graphics.setWindow(x1, y1, x2, y2, chance(0.5));
      scale = 639.0L / (static_cast<long double>(std::max(x1, x2)) - std::min(x1, x2));
    } else {
      graphics.resetWindow();
    }
    const WorldPoint center = chance(0.1) ? WorldPoint{real(-1e5, 1e5), real(-1e5, 1e5)}
                                          : WorldPoint{real(-300, 940), real(-300, 780)};
    const float r = radius();
    float aspect = 1;
    switch (uniform(0, 4)) {
      case 0:
        break;
      case 1:  // a y radius near a half pixel
        aspect = (static_cast<float>(uniform(0, 40)) + 0.5f) / std::max(r, 1.0f);
        break;
      case 2:
        aspect = std::ldexp(1.0f, uniform(-3, 3)) * (chance(0.5) ? 1.5f : 1.0f);
        break;
      default:
        aspect = std::exp(real(-4, 4));
    }
    const int color = uniform(1, 15);
    const GraphicsScreen::Pixel c = graphics.toPixel(center);
    const long double rx = r * scale, ry = rx * aspect;
    float start = 0, end = kTwoPi;
    if (chance(0.2)) {
      graphics.drawEllipse(center, r, color, aspect);
    } else {
      start = angle(), end = chance(0.05) ? start : angle();
      graphics.drawArc(center, r, color, start, end, aspect);
    }
    reference::arc(expected, c.x, c.y, rx, ry, start, end, static_cast<std::uint8_t>(color));
    ASSERT_EQ(difference(), "") << "case " << n << ": center (" << c.x << ", " << c.y << "), radii "
                                << static_cast<double>(rx) << ", " << static_cast<double>(ry)
                                << ", from " << start << " to " << end;
  }
}

// Both forms of the 64-pixel comparison give, bit for bit, the pixels of the value.
TEST_F(FastPaths, EqualBytesMarkEveryPixelOfTheValue) {
  std::vector<std::uint8_t> row(64 + 7);
  for (int n = 0; n < 20000; ++n) {
    const int values = uniform(1, 256);
    for (std::uint8_t& b : row) b = static_cast<std::uint8_t>(uniform(0, values - 1));
    const auto value = static_cast<std::uint8_t>(uniform(0, values - 1));
    const std::uint8_t* p = row.data() + n % 8;  // any alignment
    std::uint64_t expectedBits = 0;
    for (int i = 0; i < 64; ++i)
      if (p[i] == value) expectedBits |= std::uint64_t{1} << i;
    ASSERT_EQ(equalBytes(p, value), expectedBits) << n;
    ASSERT_EQ(equalBytesPortable(p, value), expectedBits) << n;
  }
}

// Captures of random rectangles of a random screen hold each pixel's four bits where the
// buffer's layout puts them, and putting one back at a random place combines each pixel
// by exclusive-or.
TEST_F(FastPaths, ImagesMatchThePixels) {
  std::vector<std::uint8_t>& pixels = frame.pixels();
  for (int n = 0; n < 1500; ++n) {
    if (n % 10 == 0) {
      for (std::size_t i = 0; i < pixels.size(); i += 8) {
        const std::uint32_t bits = random();
        for (std::size_t k = 0; k < 8; ++k) pixels[i + k] = (bits >> (4 * k)) & 15;
      }
    }
    const int x1 = uniform(0, 639), y1 = uniform(0, 479);
    const int x2 = chance(0.5) ? uniform(0, 639) : std::min(639, x1 + uniform(0, 20));
    const int y2 = uniform(0, 479);
    const ImageBuffer image = graphics.getImage({static_cast<float>(x1), static_cast<float>(y1)},
                                                {static_cast<float>(x2), static_cast<float>(y2)});
    const int left = std::min(x1, x2), top = std::min(y1, y2);
    const int width = std::abs(x2 - x1) + 1, height = std::abs(y2 - y1) + 1;
    const std::size_t stride = (static_cast<std::size_t>(width) + 7) / 8;
    ASSERT_EQ(image.size(), 4 + 4 * stride * height);
    ASSERT_EQ(image[0] | image[1] << 8, width);
    ASSERT_EQ(image[2] | image[3] << 8, height);
    for (int y = 0; y < height; ++y)
      for (std::size_t b = 0; b < stride; ++b)
        for (int plane = 0; plane < 4; ++plane) {
          int expectedByte = 0;
          for (int i = 0; i < 8; ++i) {
            const int x = static_cast<int>(8 * b) + i;
            if (x < width) expectedByte |= ((at(left + x, top + y) >> plane) & 1) << (7 - i);
          }
          ASSERT_EQ(image[4 + (4 * static_cast<std::size_t>(y) + plane) * stride + b], expectedByte)
              << "case " << n << ", row " << y << ", byte " << b << ", plane " << plane;
        }
    copyScreen();
    const std::vector<std::uint8_t> captured = frame.pixels();
    const int px = uniform(0, 640 - width), py = uniform(0, 480 - height);
    graphics.putImage({static_cast<float>(px), static_cast<float>(py)}, image);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        expected.pixels[static_cast<std::size_t>(py + y) * 640 + px + x] ^=
            captured[static_cast<std::size_t>(top + y) * 640 + left + x];
    ASSERT_EQ(difference(), "") << "case " << n << ": put at (" << px << ", " << py << ")";
  }
}

// Lines of every slope and length, solid and styled, on, across and off the screen.
TEST_F(FastPaths, LinesMatchTheReference) {
  auto coordinate = [&](float size) {
    switch (uniform(0, 3)) {
      case 0:
        return static_cast<float>(uniform(-3, static_cast<int>(size) + 3));
      case 1:
        return real(-20000, 20000);
      default:
        return real(-100, size + 100);
    }
  };
  for (int n = 0; n < 20000; ++n) {
    std::vector<std::uint8_t>& pixels = frame.pixels();
    std::fill(pixels.begin(), pixels.end(), 0);
    copyScreen();
    const WorldPoint a{coordinate(640), coordinate(480)};
    WorldPoint b{coordinate(640), coordinate(480)};
    if (chance(0.2)) b.x = a.x;
    if (chance(0.2)) b.y = a.y;
    const int color = uniform(1, 15);
    const int style = chance(0.5) ? kSolid : uniform(0, 0xFFFF);
    graphics.drawLine(a, b, color, LineKind::Line, style);
    reference::line(expected, a.x, a.y, b.x, b.y, static_cast<std::uint8_t>(color),
                    static_cast<std::uint16_t>(style & 0xFFFF));
    ASSERT_EQ(difference(), "") << "case " << n << ": (" << a.x << ", " << a.y << ") to (" << b.x
                                << ", " << b.y << "), style " << style;
  }
}

// Both forms of the 16-pixel plane gathering give each pixel's four bits where a capture
// puts them.
TEST_F(FastPaths, GatheredPlanesHoldEveryPixelsBits) {
  std::vector<std::uint8_t> pixels(16 + 7);
  constexpr std::size_t kStride = 5;
  for (int n = 0; n < 20000; ++n) {
    for (std::uint8_t& p : pixels) p = static_cast<std::uint8_t>(uniform(0, 15));
    const std::uint8_t* p = pixels.data() + n % 8;  // any alignment
    std::vector<std::uint8_t> expectedPlanes(4 * kStride, 0xAA), fast = expectedPlanes,
                                                                 portable = expectedPlanes;
    for (std::size_t plane = 0; plane < 4; ++plane)
      for (int byte = 0; byte < 2; ++byte) {
        int bits = 0;
        for (int i = 0; i < 8; ++i) bits |= ((p[8 * byte + i] >> plane) & 1) << (7 - i);
        expectedPlanes[plane * kStride + byte] = static_cast<std::uint8_t>(bits);
      }
    gatherPlanes16(p, fast.data(), kStride);
    gatherPlanes16Portable(p, portable.data(), kStride);
    ASSERT_EQ(fast, expectedPlanes) << n;
    ASSERT_EQ(portable, expectedPlanes) << n;
  }
}

}  // namespace
}  // namespace cuchilla::testing

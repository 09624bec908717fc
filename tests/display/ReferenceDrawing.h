// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The graphics screen's drawing done the plain way, pixel by pixel, as the reference that
// its fast paths must match pixel for pixel: the flood with a byte per pixel for its
// visited map and a test per pixel, the ellipse and arc with the angle and the square root
// in long double for every candidate pixel, the line through every one of its steps.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

namespace cuchilla::testing::reference {

struct Screen {
  std::vector<std::uint8_t> pixels;
  int width = 640, height = 480;
  void set(long double x, long double y, std::uint8_t attribute) {
    x = std::rint(x), y = std::rint(y);
    if (x >= 0 && x < width && y >= 0 && y < height)
      pixels[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)] = attribute & 15;
  }
};

// The 4-connected region around (x, y) of the pixels not of color border, each given
// the attribute attributeAt(x, y) once.
template <class AttributeAt>
void flood(Screen& screen, int x0, int y0, std::uint8_t border, AttributeAt attributeAt) {
  const int w = screen.width, h = screen.height;
  if (x0 < 0 || x0 >= w || y0 < 0 || y0 >= h) return;
  std::vector<std::uint8_t>& pixels = screen.pixels;
  std::vector<std::uint8_t> visited(pixels.size(), 0);
  auto open = [&](std::size_t i) { return !visited[i] && pixels[i] != border; };
  struct Seed {
    int x, y;
  };
  std::vector<Seed> seeds{{x0, y0}};
  while (!seeds.empty()) {
    const Seed s = seeds.back();
    seeds.pop_back();
    const std::size_t row = static_cast<std::size_t>(s.y) * w;
    if (!open(row + s.x)) continue;
    int left = s.x, right = s.x;
    while (left > 0 && open(row + left - 1)) --left;
    while (right < w - 1 && open(row + right + 1)) ++right;
    for (int x = left; x <= right; ++x) {
      visited[row + x] = 1;
      pixels[row + x] = attributeAt(x, s.y);
    }
    for (int y : {s.y - 1, s.y + 1}) {
      if (y < 0 || y >= h) continue;
      const std::size_t next = static_cast<std::size_t>(y) * w;
      bool previousOpen = false;
      for (int x = left; x <= right; ++x) {
        const bool isOpen = open(next + x);
        if (isOpen && !previousOpen) seeds.push_back({x, y});
        previousOpen = isOpen;
      }
    }
  }
}

// The attribute a tile gives pixel (x, y): bit k of it from byte k of row y modulo the
// rows, bit 7 - x modulo 8.
inline std::uint8_t tileAttribute(const std::vector<std::uint8_t>& tile, int x, int y) {
  const std::size_t row = 4 * (static_cast<std::size_t>(y) % (tile.size() / 4));
  int attribute = 0;
  for (int k = 0; k < 4; ++k) attribute |= ((tile[row + k] >> (7 - x % 8)) & 1) << k;
  return static_cast<std::uint8_t>(attribute);
}

// The arc of the ellipse around the whole pixel (cx, cy), radii rx, ry, from start to end
// counter-clockwise (through 0 when start > end), the whole ellipse when that spans 2 pi:
// one pixel per column where the curve is flatter than the diagonal, one per row where it
// is steeper, each rounded halves to even; an arc keeps those whose angle (taken for every
// one of them) is in its range and adds its two ends, the outline pixels nearest to the
// curve's points at its angles.
inline void arc(Screen& screen, long double cx, long double cy, long double rx, long double ry,
                long double start, long double end, std::uint8_t attribute) {
  constexpr long double kTwoPi = 2 * std::numbers::pi_v<long double>;
  rx = std::fabs(rx), ry = std::fabs(ry);
  const long double w = screen.width, h = screen.height;
  auto plot = [&](long double x, long double y) { screen.set(x, y, attribute); };
  if (rx == 0 && ry == 0) {
    plot(cx, cy);
    return;
  }
  const long double endAngle = end;
  if (start > end) end += kTwoPi;
  const long double sweep = end - start;
  const bool whole = sweep >= kTwoPi;
  // The point (u, v) from the center, v upwards, is on the arc when its angle, the
  // parameter t of (rx cos t, ry sin t), lies from start to end.
  auto onArc = [&](long double u, long double v) {
    if (whole) return true;
    long double phi = std::fmod(std::atan2(v * rx, u * ry) - start, kTwoPi);
    if (phi < 0) phi += kTwoPi;
    return phi <= sweep;
  };
  auto heightAt = [&](long double u) {
    const long double a = std::fabs(u);
    return rx > 0 ? ry * std::sqrt(std::max(0.0L, (rx - a) * (rx + a))) / rx : ry;
  };
  auto halfWidthAt = [&](long double v) {
    const long double a = std::fabs(v);
    return ry > 0 ? rx * std::sqrt(std::max(0.0L, (ry - a) * (ry + a))) / ry : rx;
  };
  const long double diagonal = std::sqrt(rx * rx + ry * ry);
  const long double flatHalf = std::min(std::floor(rx * rx / diagonal) + 1, std::floor(rx));
  const long double steepHalf = std::min(std::floor(ry * ry / diagonal) + 1, std::floor(ry));
  const long double firstColumn = std::max(0.0L, cx - flatHalf);
  const long double lastColumn = std::min(w - 1, cx + flatHalf);
  for (long double x = firstColumn; x <= lastColumn; ++x) {
    const long double u = x - cx, v = heightAt(u);
    if (onArc(u, v)) plot(x, cy - v);
    if (onArc(u, -v)) plot(x, cy + v);
  }
  const long double firstRow = std::max(0.0L, cy - steepHalf);
  const long double lastRow = std::min(h - 1, cy + steepHalf);
  for (long double y = firstRow; y <= lastRow; ++y) {
    const long double v = cy - y, u = halfWidthAt(v);
    if (onArc(u, v)) plot(cx + u, y);
    if (onArc(-u, v)) plot(cx - u, y);
  }
  if (!whole) {
    auto endPixel = [&](long double angle) {
      const long double px = cx + rx * std::cos(angle), py = cy - ry * std::sin(angle);
      long double bestX = std::rint(px), bestY = std::rint(py), best = -1;
      auto consider = [&](long double x, long double y) {
        x = std::rint(x), y = std::rint(y);
        const long double d = (x - px) * (x - px) + (y - py) * (y - py);
        if (best < 0 || d < best) bestX = x, bestY = y, best = d;
      };
      const long double column = std::rint(px), row = std::rint(py);
      if (std::fabs(column - cx) <= flatHalf) {
        const long double v = heightAt(column - cx);
        consider(column, py <= cy ? cy - v : cy + v);
      }
      if (std::fabs(cy - row) <= steepHalf) {
        const long double u = halfWidthAt(cy - row);
        consider(px >= cx ? cx + u : cx - u, row);
      }
      plot(bestX, bestY);
    };
    endPixel(start);
    endPixel(endAngle);
  }
}

// The line between two points, each rounded halves to even, stepped along its major axis
// from the end with the smaller x (the upper end of a vertical line): step i's minor
// coordinate is i d / n rounded halves upwards, and style bit 15 - (i mod 16) decides
// whether it is drawn.
inline void line(Screen& screen, long double ax, long double ay, long double bx, long double by,
                 std::uint8_t attribute, std::uint16_t style) {
  auto x0 = static_cast<std::int64_t>(std::rint(ax)), y0 = static_cast<std::int64_t>(std::rint(ay));
  auto x1 = static_cast<std::int64_t>(std::rint(bx)), y1 = static_cast<std::int64_t>(std::rint(by));
  if (x0 > x1 || (x0 == x1 && y0 > y1)) std::swap(x0, x1), std::swap(y0, y1);
  const std::int64_t dx = x1 - x0, dy = y1 - y0;
  const bool xMajor = dx >= std::llabs(dy);
  const std::int64_t n = xMajor ? dx : std::llabs(dy), d = xMajor ? dy : dx;
  for (std::int64_t i = 0; i <= n; ++i) {
    if (!((style >> (15 - i % 16)) & 1)) continue;
    // floor((2 i d + n) / (2 n)), halves upwards
    const std::int64_t num = 2 * i * d + n, den = 2 * std::max<std::int64_t>(n, 1);
    const std::int64_t minor = n == 0 ? 0 : (num >= 0 ? num / den : -((-num + den - 1) / den));
    const std::int64_t x = xMajor ? x0 + i : x0 + minor;
    const std::int64_t y = xMajor ? y0 + minor : y0 + (dy > 0 ? i : -i);
    screen.set(static_cast<long double>(x), static_cast<long double>(y), attribute);
  }
}

}  // namespace cuchilla::testing::reference

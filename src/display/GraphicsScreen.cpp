// SPDX-License-Identifier: GPL-3.0-or-later
// The graphics screen's rasterising and filling.
//
// Coordinates pass from world units to pixels in long double and are rounded to whole
// pixels, halves to even, only where a pixel is chosen; far off the screen they may exceed
// every integer type, so no coordinate becomes an integer before it has been clipped.
//
// Lines step along their major axis from the end with the smaller x (the top end of a
// vertical line); the minor coordinate of step i is the exact line's, rounded. Only the
// steps whose major coordinate lies on the screen are visited, so a line costs at most
// one screen width whatever its length, and the style phase is the step number, so it is
// kept by clipping.
//
// Ellipses and arcs take one pixel per column where the curve is flatter than the
// diagonal and one pixel per row where it is steeper, the nearest to the exact curve:
// a thin 8-connected outline that a 4-connected fill cannot cross, and no pixel more than
// half a pixel off the curve. An arc keeps the outline pixels whose angle is in
// its range and adds its two ends, the outline pixels nearest to the curve's points at
// its angles: an arc stays on the ellipse's raster, 8-connected up to its ends, and its
// ends touch the pixels a line drawn to the same points lands on, so that lines joining
// arcs close them. Only the screen's columns and rows are visited. The outline's pixel in
// a column or row is the long double curve's, rounded; most are found in double instead,
// where a generous bound on the difference shows that the two round alike (the offset lies
// farther than the bound from a half pixel, the point farther than it from the ends'
// directions), and the rest the long double way.
//
// Fills are scanline floods over a map of closed pixels, a bit per pixel, scanned 64
// pixels at a time: a pixel is filled once, whatever color it had, so a fill color equal
// to colors already present cannot loop.
#include "display/GraphicsScreen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

#include "common/Fault.h"
#include "display/ByteMask.h"
#include "display/DrawString.h"
#include "display/PixelBytes.h"
#include "display/TextConsole.h"

namespace cuchilla {

namespace {

constexpr int kGraphicsWidth = 640;
constexpr int kGraphicsHeight = 480;
constexpr long double kTwoPi = 2 * std::numbers::pi_v<long double>;

// Beyond this many pixels a line is first cut back to a square of this half-size around
// the screen, so that the exact stepping below fits in 64-bit integers.
constexpr long double kFar = 268435456.0L;  // 2^28

[[noreturn]] void illegal() {
  throw FatalError(Fault::IllegalFunctionCall);
}

std::int64_t floorDiv(std::int64_t p, std::int64_t q) {  // q > 0
  return p >= 0 ? p / q : -((-p + q - 1) / q);
}

// a / n rounded to the nearest integer, halves upwards; n > 0.
std::int64_t roundDiv(std::int64_t a, std::int64_t n) {
  return floorDiv(2 * a + n, 2 * n);
}

struct IntPixel {
  std::int64_t x = 0, y = 0;
};

// floor(x), from the nearest whole number: floor itself switches the x87 rounding mode.
long double floorOf(long double x) {
  const long double nearest = roundHalfEven(x);
  return nearest > x ? nearest - 1 : nearest;
}

// A whole number within 2^53 as an integer: through double, which holds it exactly, since
// converting a long double directly switches the x87 rounding mode twice.
std::int64_t wholeToInt(long double whole) {
  return static_cast<std::int64_t>(static_cast<double>(whole));
}

}  // namespace

GraphicsScreen::GraphicsScreen(Framebuffer& frame, const TextConsole& console)
    : frame_(frame), console_(console), switches_(frame.modeSwitches()) {}

// --- State tied to the mode ----------------------------------------------------------

void GraphicsScreen::forgetStale() {
  if (!stale()) return;
  window_.reset();
  last_ = {kGraphicsWidth / 2, kGraphicsHeight / 2};
  switches_ = frame_.modeSwitches();
}

const GraphicsScreen::Window* GraphicsScreen::window() const {
  return stale() || !window_ ? nullptr : &*window_;
}

GraphicsScreen::RealPixel GraphicsScreen::lastPixel() const {
  return stale() ? RealPixel{kGraphicsWidth / 2, kGraphicsHeight / 2} : last_;
}

void GraphicsScreen::requireGraphics() {
  forgetStale();
  if (frame_.mode() != ScreenMode::Graphics) illegal();
}

std::uint8_t GraphicsScreen::attributeOf(int color) const {
  if (color < -1 || color > 15) illegal();
  return static_cast<std::uint8_t>(color == -1 ? console_.color() : color);
}

// --- World window ----------------------------------------------------------------------

void GraphicsScreen::setWindow(float x1, float y1, float x2, float y2, bool screenOriented) {
  requireGraphics();
  if (x1 == x2 || y1 == y2) illegal();
  window_ = Window{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2),
                   screenOriented};
}

void GraphicsScreen::resetWindow() {
  forgetStale();
  window_.reset();
}

long double GraphicsScreen::xScale() const {
  const Window* w = window();
  return w ? (kGraphicsWidth - 1) / (w->xMax - w->xMin) : 1.0L;
}

GraphicsScreen::RealPixel GraphicsScreen::toRealPixel(WorldPoint p) const {
  const Window* w = window();
  if (!w) return {p.x, p.y};
  // Multiplied before dividing, so that a point on a half pixel stays exactly on it.
  const long double x = (p.x - w->xMin) * (kGraphicsWidth - 1) / (w->xMax - w->xMin);
  const long double fromTop = w->screenOriented ? p.y - w->yMin : w->yMax - p.y;
  return {x, fromTop * (kGraphicsHeight - 1) / (w->yMax - w->yMin)};
}

WorldPoint GraphicsScreen::toWorld(RealPixel p) const {
  const Window* w = window();
  if (!w) return {static_cast<float>(p.x), static_cast<float>(p.y)};
  const long double x = w->xMin + p.x * (w->xMax - w->xMin) / (kGraphicsWidth - 1);
  const long double dy = p.y * (w->yMax - w->yMin) / (kGraphicsHeight - 1);
  const long double y = w->screenOriented ? w->yMin + dy : w->yMax - dy;
  return {static_cast<float>(x), static_cast<float>(y)};
}

GraphicsScreen::Pixel GraphicsScreen::toPixel(WorldPoint p) const {
  // Saturated far off the screen, where no integer could hold the pixel.
  constexpr long double kLimit = 1e15L;
  const RealPixel r = toRealPixel(p);
  return {static_cast<long>(wholeToInt(std::clamp(roundHalfEven(r.x), -kLimit, kLimit))),
          static_cast<long>(wholeToInt(std::clamp(roundHalfEven(r.y), -kLimit, kLimit)))};
}

WorldPoint GraphicsScreen::lastPoint() const {
  return toWorld(lastPixel());
}

// --- Lines and boxes -----------------------------------------------------------------

void GraphicsScreen::rasterLine(RealPixel a, RealPixel b, std::uint8_t attribute,
                                std::uint16_t style) {
  long double x0 = roundHalfEven(a.x), y0 = roundHalfEven(a.y);
  long double x1 = roundHalfEven(b.x), y1 = roundHalfEven(b.y);
  if (x0 > x1 || (x0 == x1 && y0 > y1)) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }

  long double phase = 0;  // steps cut off before the first one kept
  if (std::fabs(x0) > kFar || std::fabs(y0) > kFar || std::fabs(x1) > kFar ||
      std::fabs(y1) > kFar) {
    // Liang-Barsky against the square |x|, |y| <= kFar, which holds the screen. A cut end
    // takes the edge's coordinate exactly: computed from the far end it would lose every
    // digit that matters near the screen.
    const long double dx = x1 - x0, dy = y1 - y0;
    struct Cut {
      long double t;
      int edge;  // 0: none, 1: an x edge, 2: a y edge
      long double at;
    };
    Cut first{0, 0, 0}, last{1, 0, 0};
    auto within = [&](long double p, long double q, int edge, long double at) {
      // keeps the t where p t <= q
      if (p == 0) return q >= 0;
      const long double r = q / p;
      if (p < 0) {
        if (r > last.t) return false;
        if (r > first.t) first = {r, edge, at};
      } else {
        if (r < first.t) return false;
        if (r < last.t) last = {r, edge, at};
      }
      return true;
    };
    if (!within(-dx, x0 + kFar, 1, -kFar) || !within(dx, kFar - x0, 1, kFar) ||
        !within(-dy, y0 + kFar, 2, -kFar) || !within(dy, kFar - y0, 2, kFar)) {
      return;
    }
    auto point = [&](const Cut& c, long double x, long double y) {
      if (c.edge == 0) return RealPixel{x, y};
      auto clampFar = [](long double v) { return std::clamp(roundHalfEven(v), -kFar, kFar); };
      return RealPixel{c.edge == 1 ? c.at : clampFar(x0 + c.t * dx),
                       c.edge == 2 ? c.at : clampFar(y0 + c.t * dy)};
    };
    const RealPixel c0 = point(first, x0, y0), c1 = point(last, x1, y1);
    phase = std::fmod(std::fabs(dx) >= std::fabs(dy) ? c0.x - x0 : std::fabs(c0.y - y0), 16.0L);
    x0 = c0.x, y0 = c0.y, x1 = c1.x, y1 = c1.y;
  }

  const IntPixel p0{wholeToInt(x0), wholeToInt(y0)};
  const IntPixel p1{wholeToInt(x1), wholeToInt(y1)};
  const std::int64_t dx = p1.x - p0.x;  // >= 0
  const std::int64_t dy = p1.y - p0.y;
  const auto shift = static_cast<int>(wholeToInt(phase));
  auto drawn = [&](std::int64_t i) { return (style >> (15 - (i + shift) % 16)) & 1; };

  const bool xMajor = dx >= std::llabs(dy);
  const std::int64_t n = xMajor ? dx : std::llabs(dy);
  if (n == 0) {
    if (drawn(0) && frame_.contains(static_cast<int>(p0.x), static_cast<int>(p0.y)))
      frame_.setPixel(static_cast<int>(p0.x), static_cast<int>(p0.y), attribute);
    return;
  }
  // The steps whose major coordinate lies on the screen.
  const std::int64_t w = frame_.width(), h = frame_.height();
  std::int64_t lo, hi;
  if (xMajor) {
    lo = std::max<std::int64_t>(0, -p0.x), hi = std::min(n, w - 1 - p0.x);
  } else if (dy > 0) {
    lo = std::max<std::int64_t>(0, -p0.y), hi = std::min(n, h - 1 - p0.y);
  } else {
    lo = std::max<std::int64_t>(0, p0.y - (h - 1)), hi = std::min(n, p0.y);
  }
  if (lo > hi) return;  // no step on the screen
  // Four bits, as setPixel keeps them: the runs below are written directly.
  attribute &= 15;
  if (style == 0xFFFF && (dy == 0 || dx == 0)) {
    // A solid horizontal or vertical line: the steps on the screen, if its row or column is.
    if (dy == 0) {
      if (p0.y >= 0 && p0.y < h) {
        const int y = static_cast<int>(p0.y);
        const int left = static_cast<int>(p0.x + lo), right = static_cast<int>(p0.x + hi + 1);
        std::uint8_t* row = frame_.pixelRows(y, y + 1, left, right);
        std::fill(row + left, row + right, attribute);
      }
    } else if (p0.x >= 0 && p0.x < w) {
      const std::int64_t top = dy > 0 ? p0.y + lo : p0.y - hi;
      const std::int64_t bottom = dy > 0 ? p0.y + hi : p0.y - lo;
      const int x = static_cast<int>(p0.x);
      std::uint8_t* at =
          frame_.pixelRows(static_cast<int>(top), static_cast<int>(bottom + 1), x, x + 1) + x;
      for (std::int64_t y = top; y <= bottom; ++y, at += w) *at = attribute;
    }
    return;
  }
  // The minor coordinate of step i is roundDiv(i * d, n), kept as a quotient q and a
  // remainder r of (2 i d + n) / (2 n), which a step changes by 2 d, at most 2 n.
  const std::int64_t d = xMajor ? dy : dx, twoN = 2 * n;
  std::int64_t q = roundDiv(lo * d, n);
  std::int64_t r = 2 * lo * d + n - q * twoN;  // 0 <= r < 2 n
  for (std::int64_t i = lo; i <= hi; ++i) {
    if (drawn(i)) {
      const std::int64_t x = xMajor ? p0.x + i : p0.x + q;
      const std::int64_t y = xMajor ? p0.y + q : p0.y + (dy > 0 ? i : -i);
      if (x >= 0 && x < w && y >= 0 && y < h)
        frame_.setPixel(static_cast<int>(x), static_cast<int>(y), attribute);
    }
    r += 2 * d;
    if (r >= twoN) {
      r -= twoN, ++q;
    } else if (r < 0) {
      r += twoN, --q;
    }
  }
}

void GraphicsScreen::rasterBox(RealPixel a, RealPixel b, std::uint8_t attribute,
                               std::uint16_t style, bool filled) {
  if (!filled) {
    rasterLine(a, {b.x, a.y}, attribute, style);
    rasterLine({a.x, b.y}, b, attribute, style);
    rasterLine(a, {a.x, b.y}, attribute, style);
    rasterLine({b.x, a.y}, b, attribute, style);
    return;
  }
  // The rows or columns between two coordinates that lie on the screen; empty when none.
  auto span = [](long double u, long double v, int size) {
    const long double first = std::max(std::min(roundHalfEven(u), roundHalfEven(v)), 0.0L);
    const long double last =
        std::min(std::max(roundHalfEven(u), roundHalfEven(v)), static_cast<long double>(size - 1));
    if (first > last) return std::pair<int, int>(1, 0);
    return std::pair<int, int>(static_cast<int>(wholeToInt(first)),
                               static_cast<int>(wholeToInt(last)));
  };
  const auto [left, right] = span(a.x, b.x, frame_.width());
  const auto [top, bottom] = span(a.y, b.y, frame_.height());
  if (top > bottom || left > right) return;
  std::uint8_t* row = frame_.pixelRows(top, bottom + 1, left, right + 1);
  for (int y = top; y <= bottom; ++y, row += frame_.width()) {
    std::fill(row + left, row + right + 1, attribute);
  }
}

void GraphicsScreen::drawLine(WorldPoint from, WorldPoint to, int color, LineKind kind, int style) {
  requireGraphics();
  line(toRealPixel(from), to, color, kind, style);
}

void GraphicsScreen::drawLineTo(WorldPoint to, int color, LineKind kind, int style) {
  requireGraphics();
  line(lastPixel(), to, color, kind, style);
}

void GraphicsScreen::line(RealPixel from, WorldPoint to, int color, LineKind kind, int style) {
  const std::uint8_t attribute = attributeOf(color);
  const RealPixel b = toRealPixel(to);
  const auto pattern = static_cast<std::uint16_t>(style & 0xFFFF);  // -1: all 16 bits
  if (kind == LineKind::Line) {
    rasterLine(from, b, attribute, pattern);
  } else {
    rasterBox(from, b, attribute, pattern, kind == LineKind::FilledBox);
  }
  last_ = b;
}

void GraphicsScreen::pset(WorldPoint p) {
  requireGraphics();
  const RealPixel r = toRealPixel(p);
  rasterLine(r, r, attributeOf(-1), 0xFFFF);
  last_ = r;
}

// --- Circles, arcs, ellipses ---------------------------------------------------------

namespace {

// The fast path of an outline: the curve's offset from its center line at the whole
// offset a (0 <= a <= r) along the other axis, q sqrt(r^2 - a^2) where q is the ratio of
// the radii, computed in double, with a bound on how far it may lie from the long double
// value, and the whole pixel it rounds to; false where that bound reaches a half, where
// the two might round apart, or where the root is of nothing.
struct CurveOffset {
  double value = 0, error = 0;
  std::int64_t rounded = 0;
};

// The bound on the double offset's error for a root and an offset v: the radii rounded to
// double, the roundings of the difference, the product, the root and the ratio, the long
// double's own and that of the center plus the offset, all taken generously. It grows as
// the root shrinks and as v grows.
double curveError(double r, double q, double root, double v, double center) {
  constexpr double kEpsilon = 0x1p-50;  // 8 units in the last place of a double
  return 2 * (q * (r * r * kEpsilon) / root + kEpsilon * v) + 0x1p-60 * (std::fabs(center) + v);
}

// One bound for every offset a up to aMax, the one at aMax with v at its largest (q r);
// negative where it would be of little use, the root nearing 0 within the range, so that
// each offset takes its own.
double curveErrorUpTo(double r, double q, double aMax, double center) {
  const double p = (r - aMax) * (r + aMax);
  if (!(p > 0)) return -1;
  const double bound = curveError(r, q, std::sqrt(p), q * r, center);
  return bound < 1e-6 ? bound : -1;
}

bool fastCurveOffset(double r, double q, double a, double center, double bound, CurveOffset& out) {
  const double p = (r - a) * (r + a);
  if (!(p > 0)) return false;
  const double root = std::sqrt(p);
  const double v = q * root;
  const double error = bound >= 0 ? bound : curveError(r, q, root, v, center);
  const auto whole = static_cast<std::int64_t>(v);
  const double fraction = v - static_cast<double>(whole);
  if (std::fabs(fraction - 0.5) <= error) return false;
  out = {v, error, whole + (fraction > 0.5 ? 1 : 0)};
  return true;
}

// An outline in double, for radii and a center within 2^26 pixels: its ends' directions,
// and where it is drawn.
struct FastOutline {
  double rx, ry;
  std::int64_t cx, cy;
  bool whole, overHalf;  // a whole turn; an arc of more than half a turn
  double startX, startY, endX, endY;
  std::uint8_t* pixels;
  std::int64_t width, height;
  std::uint8_t attribute;
};

// The part of the outline with a pixel per column (steep false: columns first..last) or
// per row (steep true: rows first..last), halfSpan the farthest the part reaches from the
// center; the columns or rows the double cannot decide for certain are left in undecided.
void fastOutlinePart(const FastOutline& o, bool steep, std::int64_t first, std::int64_t last,
                     double halfSpan, std::vector<std::int64_t>& undecided) {
  // r the radius along the part's axis, q the other radius over it; the center along that
  // axis and across it.
  const double r = steep ? o.ry : o.rx, q = steep ? o.rx / o.ry : o.ry / o.rx;
  const std::int64_t along = steep ? o.cy : o.cx, across = steep ? o.cx : o.cy;
  const double bound = curveErrorUpTo(r, q, halfSpan, static_cast<double>(across));
  // For an arc short of a whole turn: 1 on the arc, 0 off it, -1 not certain; error bounds
  // qx's and qy's error.
  auto onArc = [&o](double u, double v, double error) {
    const double qx = u * o.ry, qy = v * o.rx;
    const double fromStart = o.startX * qy - o.startY * qx, toEnd = o.endY * qx - o.endX * qy;
    // Twice the long double's margin, and what the double's values may be off by.
    const double margin = 2e-12 * (std::fabs(qx) + std::fabs(qy)) + 4 * error;
    if (std::fabs(fromStart) <= margin || std::fabs(toEnd) <= margin) return -1;
    return (o.overHalf ? (fromStart > 0 || toEnd > 0) : (fromStart > 0 && toEnd > 0)) ? 1 : 0;
  };
  auto put = [&o](std::int64_t x, std::int64_t y) {
    if (x >= 0 && x < o.width && y >= 0 && y < o.height)
      o.pixels[static_cast<std::size_t>(y * o.width + x)] = o.attribute;
  };
  for (std::int64_t i = first; i <= last; ++i) {
    // The offset along the axis: u = x - cx for a column, v = cy - y (upwards) for a row.
    const auto t = static_cast<double>(steep ? along - i : i - along);
    CurveOffset c;
    if (fastCurveOffset(r, q, std::fabs(t), static_cast<double>(across), bound, c)) {
      // A column's points (u, v) and (u, -v), above and below; a row's (u, v) and (-u, v).
      int one = 1, other = 1;
      if (!o.whole) {
        const double error = c.error * r;
        one = steep ? onArc(c.value, t, error) : onArc(t, c.value, error);
        other = steep ? onArc(-c.value, t, error) : onArc(t, -c.value, error);
      }
      if (one >= 0 && other >= 0) {
        if (steep) {
          if (one) put(across + c.rounded, i);
          if (other) put(across - c.rounded, i);
        } else {
          if (one) put(i, across - c.rounded);
          if (other) put(i, across + c.rounded);
        }
        continue;
      }
    }
    undecided.push_back(i);
  }
}

}  // namespace

void GraphicsScreen::rasterArc(long double cx, long double cy, long double rx, long double ry,
                               long double start, long double end, std::uint8_t attribute) {
  rx = std::fabs(rx), ry = std::fabs(ry);
  const long double w = frame_.width(), h = frame_.height();
  auto plot = [&](long double x, long double y) {
    x = roundHalfEven(x), y = roundHalfEven(y);
    if (x >= 0 && x < w && y >= 0 && y < h)
      frame_.setPixel(static_cast<int>(wholeToInt(x)), static_cast<int>(wholeToInt(y)), attribute);
  };
  if (rx == 0 && ry == 0) {
    plot(cx, cy);
    return;
  }

  const long double endAngle = end;
  if (start > end) end += kTwoPi;
  const long double sweep = end - start;
  const bool whole = sweep >= kTwoPi;
  // Whether the curve's point (u, v) from the center, v upwards, lies on the arc; its
  // angle is the parameter t of (rx cos t, ry sin t).
  auto angleOnArc = [&](long double u, long double v) {
    long double phi = std::fmod(std::atan2(v * rx, u * ry) - start, kTwoPi);
    if (phi < 0) phi += kTwoPi;
    return phi <= sweep;
  };
  // The same decision without an angle: the point's side of the directions of the two
  // ends. A point whose angle is within about 1e-12 of an end (or of its opposite), where
  // rounding could tell the two ways apart, is left to the angle.
  const bool bySides = !whole && sweep > 0;
  // The directions of the ends (a whole ellipse has none).
  long double startX = 1, startY = 0, endX = 1, endY = 0;
  if (!whole) {
    startX = std::cos(start), startY = std::sin(start);
    endX = std::cos(endAngle), endY = std::sin(endAngle);
  }
  const bool overHalf = sweep > std::numbers::pi_v<long double>;
  auto onArc = [&](long double u, long double v) {
    if (whole) return true;
    if (!bySides) return angleOnArc(u, v);
    const long double qx = u * ry, qy = v * rx;
    const long double fromStart = startX * qy - startY * qx;  // |q| sin(angle - start)
    const long double toEnd = endY * qx - endX * qy;          // |q| sin(end - angle)
    const long double margin = 1e-12L * (std::fabs(qx) + std::fabs(qy));
    if (std::fabs(fromStart) <= margin || std::fabs(toEnd) <= margin) return angleOnArc(u, v);
    // Up to half a turn the arc is where both are positive; beyond it, the part left out
    // is where both are negative.
    return overHalf ? (fromStart > 0 || toEnd > 0) : (fromStart > 0 && toEnd > 0);
  };
  // The curve's height over u and its half-width at height v.
  auto heightAt = [&](long double u) {
    const long double a = std::fabs(u);
    return rx > 0 ? ry * std::sqrt(std::max(0.0L, (rx - a) * (rx + a))) / rx : ry;
  };
  auto halfWidthAt = [&](long double v) {
    const long double a = std::fabs(v);
    return ry > 0 ? rx * std::sqrt(std::max(0.0L, (ry - a) * (ry + a))) / ry : rx;
  };

  // Where the slope is 1 the flat part (a pixel per column) meets the steep part (a pixel
  // per row); each part goes one step past it, so that the two overlap.
  const long double diagonal = std::sqrt(rx * rx + ry * ry);
  const long double flatHalf = std::min(floorOf(rx * rx / diagonal) + 1, floorOf(rx));
  const long double steepHalf = std::min(floorOf(ry * ry / diagonal) + 1, floorOf(ry));

  // Most columns and rows are decided in double, where the radii and the center allow it:
  // the curve's offset rounded to a whole pixel where it lies certainly off a half, the
  // sides of the ends where the point lies certainly off their directions. A column or row
  // the double cannot decide goes the long double way above.
  constexpr long double kFastLimit = 67108864.0L;  // 2^26: whole offsets exact in double
  const bool fast = (whole || bySides) && rx > 0 && ry > 0 && rx <= kFastLimit &&
                    ry <= kFastLimit && std::fabs(cx) <= kFastLimit && std::fabs(cy) <= kFastLimit;
  // Only the columns and rows on the screen are visited, however large the curve.
  const long double firstColumn = std::max(0.0L, cx - flatHalf);
  const long double lastColumn = std::min(w - 1, cx + flatHalf);
  const long double firstRow = std::max(0.0L, cy - steepHalf);
  const long double lastRow = std::min(h - 1, cy + steepHalf);
  auto exactColumn = [&](long double x) {
    const long double u = x - cx, v = heightAt(u);
    if (onArc(u, v)) plot(x, cy - v);
    if (onArc(u, -v)) plot(x, cy + v);
  };
  auto exactRow = [&](long double y) {
    const long double v = cy - y, u = halfWidthAt(v);
    if (onArc(u, v)) plot(cx + u, y);
    if (onArc(-u, v)) plot(cx - u, y);
  };
  if (!fast) {
    for (long double x = firstColumn; x <= lastColumn; ++x) exactColumn(x);
    for (long double y = firstRow; y <= lastRow; ++y) exactRow(y);
  } else {
    // Whole numbers within 2^27 here, so held in integers (and exactly in double). Every
    // outline pixel lies within a pixel of the curve's bounding box, which is marked drawn.
    const auto clamped = [](long double v, int size) {
      return static_cast<int>(wholeToInt(std::clamp(v, 0.0L, static_cast<long double>(size))));
    };
    const int boxTop = clamped(floorOf(cy - ry) - 1, frame_.height());
    const int boxBottom = clamped(floorOf(cy + ry) + 2, frame_.height());
    const int boxLeft = clamped(floorOf(cx - rx) - 1, frame_.width());
    const int boxRight = clamped(floorOf(cx + rx) + 2, frame_.width());
    std::uint8_t* const pixels = frame_.pixelRows(boxTop, boxBottom, boxLeft, boxRight) -
                                 static_cast<std::ptrdiff_t>(boxTop) * frame_.width();
    const FastOutline outline{static_cast<double>(rx),
                              static_cast<double>(ry),
                              wholeToInt(cx),
                              wholeToInt(cy),
                              whole,
                              overHalf,
                              static_cast<double>(startX),
                              static_cast<double>(startY),
                              static_cast<double>(endX),
                              static_cast<double>(endY),
                              pixels,
                              frame_.width(),
                              frame_.height(),
                              static_cast<std::uint8_t>(attribute & 15)};
    std::vector<std::int64_t> undecided;
    fastOutlinePart(outline, false, wholeToInt(firstColumn), wholeToInt(lastColumn),
                    static_cast<double>(flatHalf), undecided);
    for (const std::int64_t x : undecided) exactColumn(static_cast<long double>(x));
    undecided.clear();
    fastOutlinePart(outline, true, wholeToInt(firstRow), wholeToInt(lastRow),
                    static_cast<double>(steepHalf), undecided);
    for (const std::int64_t y : undecided) exactRow(static_cast<long double>(y));
  }
  if (!whole) {
    // Each end is the outline pixel nearest to the curve's point at its angle: the flat
    // part's pixel in that point's column or the steep part's in its row, whichever is
    // nearer. It lies on the ellipse's own raster, next to the last pixel kept and next to
    // (or on) the pixel a line to the same point lands on, so that the arc closes against
    // the lines drawn to its ends.
    auto endPixel = [&](long double cosine, long double sine) {
      const long double px = cx + rx * cosine, py = cy - ry * sine;
      long double bestX = roundHalfEven(px), bestY = roundHalfEven(py), best = -1;
      auto consider = [&](long double x, long double y) {
        x = roundHalfEven(x), y = roundHalfEven(y);
        const long double d = (x - px) * (x - px) + (y - py) * (y - py);
        if (best < 0 || d < best) bestX = x, bestY = y, best = d;
      };
      const long double column = roundHalfEven(px), row = roundHalfEven(py);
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
    endPixel(startX, startY);
    endPixel(endX, endY);
  }
}

void GraphicsScreen::drawArc(WorldPoint center, float radius, int color, float start, float end,
                             float aspect) {
  requireGraphics();
  const std::uint8_t attribute = attributeOf(color);
  const RealPixel c = toRealPixel(center);
  const long double rx = radius * xScale();
  rasterArc(roundHalfEven(c.x), roundHalfEven(c.y), rx, rx * aspect, start, end, attribute);
  last_ = c;
}

void GraphicsScreen::drawCircle(WorldPoint center, float radius, int color) {
  drawEllipse(center, radius, color, 1);
}

void GraphicsScreen::drawEllipse(WorldPoint center, float radius, int color, float aspect) {
  requireGraphics();
  const std::uint8_t attribute = attributeOf(color);
  const RealPixel c = toRealPixel(center);
  const long double rx = radius * xScale();
  rasterArc(roundHalfEven(c.x), roundHalfEven(c.y), rx, rx * aspect, 0, kTwoPi, attribute);
  last_ = c;
}

// --- Fills ----------------------------------------------------------------------------

namespace {

// The map of closed pixels holds whole 64-bit words per row.
static_assert(kScreenWidth % 64 == 0, "a row is whole words of the closed map");
constexpr int kRowWords = kScreenWidth / 64;
static_assert(kRowWords <= 16, "a row's ready words are kept in 16 bits");

// The bits of word k (pixels 64 k to 64 k + 63) that lie within left..right.
std::uint64_t spanBits(int k, int left, int right) {
  const int lo = std::max(left - 64 * k, 0), hi = std::min(right - 64 * k, 63);
  return (~std::uint64_t{0} << lo) & (~std::uint64_t{0} >> (63 - hi));
}

}  // namespace

// The flood keeps a map of closed pixels, a bit per pixel: a pixel of the border color or
// one already filled. A word of it is read from the screen the first time the fill reaches
// it, so a small fill reads and touches little. A pixel is filled once, whatever its color,
// so a fill color equal to colors already present cannot loop; that the pixels a fill has
// written may have the border color does not matter, as they are closed already.
template <class FillRow>
void GraphicsScreen::flood(long double px, long double py, std::uint8_t border, FillRow fillRow) {
  const int w = frame_.width(), h = frame_.height();
  const long double fx = roundHalfEven(px), fy = roundHalfEven(py);
  if (!(fx >= 0 && fx < w && fy >= 0 && fy < h)) return;
  const std::uint8_t* pixels = std::as_const(frame_).pixels().data();
  const auto rows = static_cast<std::size_t>(h);
  if (closedRows_ < rows) {
    // Not initialised: a word is written before it is read, and its page only then touched.
    closed_.reset(new std::uint64_t[rows * kRowWords]);
    closedRows_ = rows;
  }
  readyWords_.assign(rows, 0);
  std::uint64_t* closed = closed_.get();
  std::uint16_t* ready = readyWords_.data();
  // Word k of row y, read from the screen when this fill first asks for it.
  auto word = [&](int y, int k) -> std::uint64_t& {
    std::uint64_t& bits = closed[static_cast<std::size_t>(y) * kRowWords + k];
    if (!((ready[y] >> k) & 1)) {
      ready[y] = static_cast<std::uint16_t>(ready[y] | 1u << k);
      bits = equalBytes(pixels + static_cast<std::size_t>(y) * w + 64 * k, border);
    }
    return bits;
  };

  // A seed at the start of every open run of row y within from..to; the span that finds
  // it is its parent, on the row of y - down.
  std::vector<Seed>& seeds = seeds_;
  auto seedRuns = [&](int y, int from, int to, int parentLeft, int parentRight, int down) {
    std::uint64_t before = 0;  // whether the pixel before the word's first is open
    for (int j = from / 64; j <= to / 64; ++j) {
      const std::uint64_t open = ~word(y, j) & spanBits(j, from, to);
      for (std::uint64_t starts = open & ~(open << 1 | before); starts != 0; starts &= starts - 1)
        seeds.push_back({64 * j + std::countr_zero(starts), y, parentLeft, parentRight, down});
      before = open >> 63;
    }
  };
  seeds.assign(1,
               Seed{static_cast<int>(wholeToInt(fx)), static_cast<int>(wholeToInt(fy)), 0, -1, 0});
  while (!seeds.empty()) {
    const Seed s = seeds.back();
    seeds.pop_back();
    const int k = s.x / 64, b = s.x % 64;
    const std::uint64_t here = word(s.y, k);
    if ((here >> b) & 1) continue;
    // The open run around the seed: up to the nearest closed pixels either side.
    int left = 0, right = w - 1;
    {
      std::uint64_t m = here & ((std::uint64_t{1} << b) - 1);
      int j = k;
      while (m == 0 && j > 0) m = word(s.y, --j);
      if (m != 0) left = 64 * j + 64 - std::countl_zero(m);
    }
    {
      std::uint64_t m = b == 63 ? 0 : here & (~std::uint64_t{0} << (b + 1));
      int j = k;
      while (m == 0 && j < kRowWords - 1) m = word(s.y, ++j);
      if (m != 0) right = std::min(right, 64 * j + std::countr_zero(m) - 1);
    }
    for (int j = left / 64; j <= right / 64; ++j) word(s.y, j) |= spanBits(j, left, right);
    fillRow(s.y, left, right, frame_.pixelRows(s.y, s.y + 1, left, right + 1));
    for (int down : {-1, 1}) {
      const int y = s.y + down;
      if (y < 0 || y >= h) continue;
      if (down != -s.down) {
        seedRuns(y, left, right, left, right, down);
        continue;
      }
      // Back towards the parent's row: its span there is filled, so only what this span
      // reaches past it is looked at.
      if (left < s.parentLeft)
        seedRuns(y, left, std::min(right, s.parentLeft - 1), left, right, down);
      if (right > s.parentRight)
        seedRuns(y, std::max(left, s.parentRight + 1), right, left, right, down);
    }
  }
}

void GraphicsScreen::paint(WorldPoint p, int color, int border) {
  requireGraphics();
  const std::uint8_t fill = attributeOf(color);
  const std::uint8_t edge = attributeOf(border);
  const RealPixel r = toRealPixel(p);
  flood(r.x, r.y, edge, [fill](int, int left, int right, std::uint8_t* row) {
    std::memset(row + left, fill, static_cast<std::size_t>(right - left + 1));
  });
  last_ = r;
}

void GraphicsScreen::paintTile(WorldPoint p, const Tile& tile, int border) {
  requireGraphics();
  if (tile.empty() || tile.size() % 4 != 0) illegal();
  const std::uint8_t edge = attributeOf(border);
  const RealPixel r = toRealPixel(p);
  const std::size_t rows = tile.size() / 4;
  flood(r.x, r.y, edge, [&](int y, int left, int right, std::uint8_t* row) {
    // The tile row's attributes of 8 pixels, x modulo 8, turned so that its first byte is
    // pixel left's, then copied 8 pixels at a time.
    const std::uint8_t* bits = tile.data() + 4 * (static_cast<std::size_t>(y) % rows);
    const std::uint64_t word = spreadBits(bits[0]) | spreadBits(bits[1]) << 1 |
                               spreadBits(bits[2]) << 2 | spreadBits(bits[3]) << 3;
    const int turn = 8 * (left % 8);
    const std::uint64_t from =
        std::endian::native == std::endian::little ? std::rotr(word, turn) : std::rotl(word, turn);
    int x = left;
    for (; x + 7 <= right; x += 8) std::memcpy(row + x, &from, 8);
    std::uint8_t bytes[8];
    std::memcpy(bytes, &from, 8);
    for (int i = 0; x <= right; ++x, ++i) row[x] = bytes[i];
  });
  last_ = r;
}

// --- Palette and images ----------------------------------------------------------------

void GraphicsScreen::setPalette(int attribute, long value) {
  if (attribute < 0 || attribute > 15 || value < 0) illegal();
  const long r = value & 255, g = (value >> 8) & 255, b = value >> 16;
  if (r > 63 || g > 63 || b > 63) illegal();
  frame_.palette[attribute] = Rgb6{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                   static_cast<std::uint8_t>(b)};
}

namespace {

std::size_t planeBytes(std::size_t width) {
  return (width + 7) / 8;
}

}  // namespace

ImageBuffer GraphicsScreen::getImage(WorldPoint corner1, WorldPoint corner2) {
  requireGraphics();
  const RealPixel a = toRealPixel(corner1), b = toRealPixel(corner2);
  const long double xs[] = {roundHalfEven(a.x), roundHalfEven(b.x)};
  const long double ys[] = {roundHalfEven(a.y), roundHalfEven(b.y)};
  for (int i = 0; i < 2; ++i) {
    if (!(xs[i] >= 0 && xs[i] < frame_.width() && ys[i] >= 0 && ys[i] < frame_.height())) illegal();
  }
  const auto left = static_cast<int>(wholeToInt(std::min(xs[0], xs[1])));
  const auto top = static_cast<int>(wholeToInt(std::min(ys[0], ys[1])));
  const int width = static_cast<int>(wholeToInt(std::max(xs[0], xs[1]))) - left + 1;
  const int height = static_cast<int>(wholeToInt(std::max(ys[0], ys[1]))) - top + 1;

  const std::size_t stride = planeBytes(width);
  ImageBuffer image(4 + 4 * stride * height, 0);
  image[0] = width & 255, image[1] = width >> 8;
  image[2] = height & 255, image[3] = height >> 8;
  std::uint8_t* out = image.data() + 4;
  const std::uint8_t* pixels = std::as_const(frame_).pixels().data();
  for (int y = 0; y < height; ++y, out += 4 * stride) {
    const std::uint8_t* row = pixels + static_cast<std::size_t>(top + y) * frame_.width() + left;
    // Sixteen pixels at a time, then eight, the pixels past a row's end as 0.
    std::uint8_t* planes = out;
    int x0 = 0;
    for (; x0 + 16 <= width; x0 += 16, planes += 2) gatherPlanes16(row + x0, planes, stride);
    for (; x0 + 8 <= width; x0 += 8, ++planes) {
      std::uint64_t eight;
      std::memcpy(&eight, row + x0, 8);
      gatherPlanes8(eight, planes, stride);
    }
    if (x0 < width) {
      std::uint8_t last[8] = {};
      std::copy(row + x0, row + width, last);
      std::uint64_t eight;
      std::memcpy(&eight, last, 8);
      gatherPlanes8(eight, planes, stride);
    }
  }
  last_ = b;
  return image;
}

void GraphicsScreen::putImage(WorldPoint p, const ImageBuffer& image) {
  requireGraphics();
  if (image.size() < 4) illegal();
  const int width = image[0] | image[1] << 8;
  const int height = image[2] | image[3] << 8;
  const std::size_t stride = planeBytes(width);
  if (width == 0 || height == 0 || image.size() != 4 + 4 * stride * height) illegal();
  const RealPixel r = toRealPixel(p);
  const long double left = roundHalfEven(r.x), top = roundHalfEven(r.y);
  if (!(left >= 0 && top >= 0 && left + width <= frame_.width() &&
        top + height <= frame_.height())) {
    illegal();
  }
  const auto x0 = static_cast<int>(wholeToInt(left)), y0 = static_cast<int>(wholeToInt(top));
  const std::uint8_t* in = image.data() + 4;
  // An empty image writes nothing; a drawn one marks its rows and columns.
  std::uint8_t* pixels = width > 0 && height > 0
                             ? frame_.pixelRows(y0, y0 + height, x0, x0 + width) -
                                   static_cast<std::ptrdiff_t>(y0) * frame_.width()
                             : nullptr;
  for (int y = 0; y < height; ++y, in += 4 * stride) {
    std::uint8_t* row = pixels + static_cast<std::size_t>(y0 + y) * frame_.width() + x0;
    // Eight pixels at a time: the four plane bytes spread to one attribute per byte.
    const std::uint8_t *plane0 = in, *plane1 = in + stride, *plane2 = in + 2 * stride,
                       *plane3 = in + 3 * stride;
    auto attributes = [&](std::size_t b) {
      return spreadBits(plane0[b]) | spreadBits(plane1[b]) << 1 | spreadBits(plane2[b]) << 2 |
             spreadBits(plane3[b]) << 3;
    };
    const auto whole = static_cast<std::size_t>(width / 8);
    for (std::size_t b = 0; b < whole; ++b) {
      std::uint64_t present;
      std::memcpy(&present, row + 8 * b, 8);
      present ^= attributes(b);
      std::memcpy(row + 8 * b, &present, 8);
    }
    if (const auto rest = static_cast<std::size_t>(width % 8); rest != 0) {
      std::uint8_t eight[8];
      const std::uint64_t last = attributes(whole);
      std::memcpy(eight, &last, 8);
      for (std::size_t i = 0; i < rest; ++i) row[8 * whole + i] ^= eight[i];
    }
  }
  last_ = r;
}

// --- Draw strings ----------------------------------------------------------------------

void GraphicsScreen::drawString(std::string_view commands) {
  requireGraphics();
  const DrawString program(commands);
  // The pen is a whole pixel; one farther off than any string can bring back is held at
  // a distance that keeps it off the screen.
  constexpr long double kPenLimit = 9007199254740992.0L;  // 2^53
  const RealPixel start = lastPixel();
  const PenPoint pen{wholeToInt(std::clamp(roundHalfEven(start.x), -kPenLimit, kPenLimit)),
                     wholeToInt(std::clamp(roundHalfEven(start.y), -kPenLimit, kPenLimit))};
  auto asPixel = [](PenPoint p) {
    return RealPixel{static_cast<long double>(p.x), static_cast<long double>(p.y)};
  };
  const PenPoint end = program.run(pen, attributeOf(-1), [&](const DrawStroke& stroke) {
    rasterLine(asPixel(stroke.from), asPixel(stroke.to), static_cast<std::uint8_t>(stroke.color),
               0xFFFF);
  });
  last_ = asPixel(end);
}

}  // namespace cuchilla

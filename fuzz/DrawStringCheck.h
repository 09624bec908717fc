// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What drawString must do with any text, from any pen position, under any world window,
// in graphics mode: either draw and leave the pen where the commands bring it, or raise
// the fatal Illegal function call before anything is drawn; nothing else. Which texts are
// malformed and where the pen ends are read here a second time, from the language as
// DrawString.h describes it, independently of its parser.
//
// Input: 1 byte of choices (bits 0-1: no window, a screen-oriented one or a Cartesian one
// from the input, or the program's; bit 2: which of the program's; bit 3: the pen set by
// a line rather than by a point), 4 floats of window corners, 2 floats of pen position
// (little-endian), then the text. Corners or a pen that are not finite numbers are no
// input the program can give: every value it stores is a finite single.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Fault.h"
#include "display/DrawString.h"  // PenPoint
#include "display/GraphicsScreen.h"
#include "display/TextConsole.h"
#include "platform/NullDevice.h"

namespace cuchilla::fuzz {

namespace drawstring {

constexpr std::size_t kHeader = 1 + 6 * sizeof(float);

// One screen for every input, so that a run costs no new screen memory. A real switch to
// text mode and back gives each input the fresh graphics screen: no window, the pen at
// the center, the default color 15.
struct Screen {
  NullDevice device;
  Framebuffer frame;
  TextConsole console{frame, device};
  GraphicsScreen graphics{frame, console};

  static Screen& fresh() {
    static Screen screen;
    screen.console.setScreenMode(ScreenMode::Text);
    screen.console.setScreenMode(ScreenMode::Graphics);
    return screen;
  }
};

// Where the pen ends after the text from (x, y), in pixels; nothing for a malformed text.
// Blanks are invisible, also inside numbers; a number is 0..32767.
inline std::optional<PenPoint> followPen(std::string_view text, std::int64_t x, std::int64_t y) {
  std::string s;
  for (char c : text) {
    if (c != ' ') s += c;
  }
  std::size_t i = 0;
  bool tooLarge = false;
  auto number = [&]() -> std::optional<std::int64_t> {
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return std::nullopt;
    std::int64_t n = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      if (n <= 32767) n = n * 10 + (s[i] - '0');
      if (n > 32767) tooLarge = true;
    }
    return n;
  };
  auto sign = [&]() -> int {
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) return s[i++] == '-' ? -1 : 1;
    return 0;
  };
  bool penReturns = false;
  while (i < s.size()) {
    char c = s[i++];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    std::int64_t tx = x, ty = y;
    const std::string_view steps = "UDLREFGH";
    if (c == 'B') continue;  // moves the pen like a drawn move
    if (c == 'N') {
      penReturns = true;
      continue;
    }
    if (c == 'C') {
      const auto color = number();
      if (!color || *color > 15) return std::nullopt;
      continue;
    }
    if (c == 'M') {
      const int xSign = sign();
      const auto mx = number();
      if (!mx || i >= s.size() || s[i] != ',') return std::nullopt;
      ++i;
      const int ySign = sign();
      const auto my = number();
      if (!my) return std::nullopt;
      const std::int64_t vx = xSign < 0 ? -*mx : *mx, vy = ySign < 0 ? -*my : *my;
      tx = xSign != 0 ? x + vx : vx;
      ty = xSign != 0 ? y + vy : vy;
    } else if (c != '\0' && steps.find(c) != std::string_view::npos) {
      const std::int64_t n = number().value_or(1);
      const int dx[] = {0, 0, -1, 1, 1, 1, -1, -1}, dy[] = {-1, 1, 0, 0, -1, 1, 1, -1};
      const std::size_t k = steps.find(c);
      tx = x + dx[k] * n;
      ty = y + dy[k] * n;
    } else {
      return std::nullopt;
    }
    if (tooLarge) return std::nullopt;
    if (!penReturns) x = tx, y = ty;
    penReturns = false;
  }
  if (tooLarge) return std::nullopt;
  return PenPoint{x, y};
}

}  // namespace drawstring

inline std::string checkDrawString(std::string_view data) {
  using namespace drawstring;
  unsigned char head[kHeader] = {};
  std::memcpy(head, data.data(), std::min(data.size(), kHeader));
  float v[6];
  std::memcpy(v, head + 1, sizeof v);
  for (float f : v) {
    if (!std::isfinite(f)) return {};
  }
  const std::string_view text = data.size() > kHeader ? data.substr(kHeader) : std::string_view();
  const unsigned choices = head[0];
  const std::string where = "drawString(\"" + std::string(text) + "\"): ";

  Screen& screen = Screen::fresh();
  Framebuffer& frame = screen.frame;
  GraphicsScreen& graphics = screen.graphics;

  const unsigned windowKind = choices & 3;
  try {
    if (windowKind == 1 || windowKind == 2) {
      graphics.setWindow(v[0], v[1], v[2], v[3], windowKind == 1);
    } else if (windowKind == 3) {
      // The setup and readings pictures' window, or the results and graph screens'.
      if (choices & 4) {
        graphics.setWindow(0, -50, 640, 430, true);
      } else {
        graphics.setWindow(0, -24, 255, 175, false);
      }
    }
  } catch (const FatalError& error) {
    if (error.fault() != Fault::IllegalFunctionCall)
      return where + "setWindow raised " + error.what();
    return {};  // a window the screen refuses
  }
  const WorldPoint pen{v[4], v[5]};
  try {
    if (choices & 8) {
      graphics.drawLine({0, 0}, pen);
    } else {
      graphics.pset(pen);
    }
  } catch (...) {
    return where + "setting the pen at a finite point failed";
  }

  // Without a window a pen near the screen is a whole pixel in exact floats: its end can
  // be followed exactly from the rounded start. Elsewhere only the refusal is compared.
  const WorldPoint start = graphics.lastPoint();
  constexpr std::int64_t kExact = 1 << 22;
  const bool followed =
      windowKind == 0 && std::fabs(start.x) < kExact && std::fabs(start.y) < kExact;
  const std::optional<PenPoint> end =
      followed ? followPen(text, static_cast<std::int64_t>(std::nearbyint(start.x)),
                           static_cast<std::int64_t>(std::nearbyint(start.y)))
               : followPen(text, 0, 0);
  const bool wellFormed = end.has_value();

  // A refused text must leave the screen as it was.
  std::vector<std::uint8_t> before;
  if (!wellFormed) before = frame.pixels();
  try {
    graphics.drawString(text);
  } catch (const FatalError& error) {
    if (error.fault() != Fault::IllegalFunctionCall) return where + "raised " + error.what();
    if (wellFormed) return where + "refused a well-formed text";
    if (frame.pixels() != before) return where + "drew before refusing the text";
    return {};
  } catch (...) {
    return where + "threw something else than a fatal error";
  }
  if (!wellFormed) return where + "drew a malformed text";
  const WorldPoint last = graphics.lastPoint();
  if (followed && std::llabs(end->x) < kExact && std::llabs(end->y) < kExact &&
      (last.x != static_cast<float>(end->x) || last.y != static_cast<float>(end->y))) {
    return where + "the pen ends elsewhere than the commands bring it";
  }
  return {};
}

}  // namespace cuchilla::fuzz

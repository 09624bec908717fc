#pragma once
// What drawString must do with any text, from any pen position, under any world window,
// in graphics mode: either draw and leave the pen where the commands put it, or raise the
// fatal Illegal function call, exactly for the texts the parser refuses and before
// anything is drawn.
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
#include "display/DrawString.h"
#include "display/GraphicsScreen.h"
#include "display/TextConsole.h"
#include "platform/NullDevice.h"

namespace cuchilla::fuzz {

namespace drawstring {

constexpr std::size_t kHeader = 1 + 6 * sizeof(float);

// One screen for every input, so that a run costs no new screen memory. A real switch to
// text mode and back gives each input the fresh graphics screen: no window, the pen at
// the centre, the default colour 15.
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

  bool wellFormed = true;
  std::optional<DrawString> program;
  try {
    program.emplace(text);
  } catch (const FatalError& error) {
    if (error.fault() != Fault::IllegalFunctionCall)
      return where + "parsing raised " + error.what();
    wellFormed = false;
  } catch (...) {
    return where + "parsing threw something else than a fatal error";
  }

  // A refused text must leave the screen as it was.
  std::vector<std::uint8_t> before;
  if (!wellFormed) before = frame.pixels();
  const WorldPoint start = graphics.lastPoint();
  try {
    graphics.drawString(text);
  } catch (const FatalError& error) {
    if (error.fault() != Fault::IllegalFunctionCall) return where + "raised " + error.what();
    if (wellFormed) return where + "refused a text the parser takes";
    if (frame.pixels() != before) return where + "drew before refusing the text";
    return {};
  } catch (...) {
    return where + "threw something else than a fatal error";
  }
  if (!wellFormed) return where + "drew a text the parser refuses";
  // Without a window a pen near the screen is a whole pixel in exact floats, so the end
  // can be followed exactly: where the commands bring it from the rounded start.
  constexpr std::int64_t kExact = 1 << 22;
  if (windowKind == 0 && std::fabs(start.x) < kExact && std::fabs(start.y) < kExact) {
    const PenPoint from{static_cast<std::int64_t>(std::nearbyint(start.x)),
                        static_cast<std::int64_t>(std::nearbyint(start.y))};
    const PenPoint end = program->run(from, 15, [](const DrawStroke&) {});
    const WorldPoint last = graphics.lastPoint();
    if (std::llabs(end.x) < kExact && std::llabs(end.y) < kExact &&
        (last.x != static_cast<float>(end.x) || last.y != static_cast<float>(end.y))) {
      return where + "the pen ends elsewhere than the commands bring it";
    }
  }
  return {};
}

}  // namespace cuchilla::fuzz

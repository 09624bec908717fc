// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A graphics screen over a framebuffer for tests of drawing: a console on a device that
// shows nothing and has no keys, switched to graphics mode, and helpers that read pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "display/GraphicsScreen.h"
#include "display/TextConsole.h"
#include "platform/Framebuffer.h"
#include "platform/NullDevice.h"

namespace cuchilla::testing {

using cuchilla::NullDevice;

// The smallest rectangle holding every pixel that passes a test; empty when none does.
struct Bounds {
  int left = 0, top = 0, right = -1, bottom = -1;
  bool empty() const { return right < left; }
  bool operator==(const Bounds&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Bounds& b) {
  return out << "(" << b.left << ", " << b.top << ")-(" << b.right << ", " << b.bottom << ")";
}

class GraphicsTest : public ::testing::Test {
 protected:
  Framebuffer frame;
  NullDevice device;
  TextConsole console{frame, device};
  GraphicsScreen graphics{frame, console};

  void SetUp() override { console.setScreenMode(ScreenMode::Graphics); }

  int at(int x, int y) const { return frame.pixel(x, y); }

  template <class Test>
  int countWhere(Test test) const {
    int n = 0;
    for (int y = 0; y < frame.height(); ++y)
      for (int x = 0; x < frame.width(); ++x) n += test(x, y, frame.pixel(x, y)) ? 1 : 0;
    return n;
  }
  int count(int attribute) const {
    return countWhere([attribute](int, int, int p) { return p == attribute; });
  }

  Bounds boundsOf(int attribute) const {
    Bounds b{frame.width(), frame.height(), -1, -1};
    for (int y = 0; y < frame.height(); ++y)
      for (int x = 0; x < frame.width(); ++x) {
        if (frame.pixel(x, y) != attribute) continue;
        b.left = std::min(b.left, x), b.right = std::max(b.right, x);
        b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
      }
    return b.right < 0 ? Bounds{} : b;
  }

  GraphicsScreen::Pixel lastPixel() const { return graphics.toPixel(graphics.lastPoint()); }
};

}  // namespace cuchilla::testing

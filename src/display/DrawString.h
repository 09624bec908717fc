// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The draw-string language: a short text of pen commands that the graphics screen runs
// in pixel coordinates, whatever world window is set.
//
//   U D L R n    n pixels up, down, left, right
//   E F G H n    n pixels in x and in y: up-right, down-right, down-left, up-left
//   M x,y        to pixel (x, y); a leading + or - on x makes both numbers offsets
//                from the pen
//   B            prefix: the next move only moves the pen
//   N            prefix: the next move draws and the pen comes back
//   C n          color 0..15 of the strokes after it
//
// Letters in either case; blanks are ignored everywhere, also inside numbers ("4 30" is
// 430); any other character ends a number. n omitted is 1. A number is 0..32767. A move
// draws a line from the pen to its end and leaves the pen there. A prefix holds until the
// next move. Anything else (an unknown letter or character, a missing number after M or
// C, a missing comma, C above 15, a number above 32767) makes the whole string malformed:
// the fatal "Illegal function call", raised before anything is drawn.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace cuchilla {

// A pen position in pixels; it may lie off the screen.
struct PenPoint {
  std::int64_t x = 0, y = 0;
  bool operator==(const PenPoint&) const = default;
};

struct DrawCommand {
  enum class Kind {
    Move,    // by (x, y) pixels from the pen
    MoveTo,  // to pixel (x, y)
    Color,   // strokes after it in `color`
  };
  Kind kind = Kind::Move;
  std::int64_t x = 0, y = 0;
  bool draw = true;         // false after prefix B
  bool penReturns = false;  // true after prefix N
  int color = 0;
  bool operator==(const DrawCommand&) const = default;
};

// A line the string draws, from pen to pen, both ends included.
struct DrawStroke {
  PenPoint from, to;
  int color = 0;
  bool operator==(const DrawStroke&) const = default;
};

class DrawString {
 public:
  // Parses the text; a malformed one is the fatal "Illegal function call".
  explicit DrawString(std::string_view text);

  const std::vector<DrawCommand>& commands() const { return commands_; }

  // Runs the commands from `pen`, strokes first in `color`; hands every drawn move to
  // `stroke` in order and returns where the pen ends.
  PenPoint run(PenPoint pen, int color, const std::function<void(const DrawStroke&)>& stroke) const;

 private:
  std::vector<DrawCommand> commands_;
};

}  // namespace cuchilla

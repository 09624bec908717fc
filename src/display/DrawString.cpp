// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/DrawString.h"

#include <optional>

#include "common/Fault.h"

namespace cuchilla {

namespace {

constexpr std::int64_t kLargestNumber = 32767;

[[noreturn]] void malformed() {
  throw FatalError(Fault::IllegalFunctionCall);
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Reads the text left to right; blanks are invisible to every read.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // The next character that is not a blank, without taking it; 0 at the end.
  char peek() {
    while (at_ < text_.size() && text_[at_] == ' ') ++at_;
    return at_ < text_.size() ? text_[at_] : '\0';
  }
  // Whether only blanks are left. A NUL inside the text is a character like any other,
  // not its end.
  bool atEnd() {
    peek();
    return at_ == text_.size();
  }
  void take() { ++at_; }

  // An unsigned number, blanks inside it ignored; nothing when no digit follows.
  std::optional<std::int64_t> number() {
    if (!isDigit(peek())) return std::nullopt;
    std::int64_t value = 0;
    while (isDigit(peek())) {
      value = value * 10 + (text_[at_] - '0');
      if (value > kLargestNumber) malformed();
      take();
    }
    return value;
  }

  // An optionally signed number; sign is set to the sign read, if any.
  std::int64_t signedNumber(char& sign) {
    sign = peek();
    if (sign == '+' || sign == '-') {
      take();
    } else {
      sign = '\0';
    }
    const auto value = number();
    if (!value) malformed();
    return sign == '-' ? -*value : *value;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// The direction of a one-letter move, in pixels per step; y grows downwards.
std::optional<PenPoint> stepOf(char letter) {
  switch (letter) {
    case 'U':
      return PenPoint{0, -1};
    case 'D':
      return PenPoint{0, 1};
    case 'L':
      return PenPoint{-1, 0};
    case 'R':
      return PenPoint{1, 0};
    case 'E':
      return PenPoint{1, -1};
    case 'F':
      return PenPoint{1, 1};
    case 'G':
      return PenPoint{-1, 1};
    case 'H':
      return PenPoint{-1, -1};
    default:
      return std::nullopt;
  }
}

}  // namespace

DrawString::DrawString(std::string_view text) {
  Reader reader(text);
  bool noDraw = false;      // prefix B pending
  bool penReturns = false;  // prefix N pending
  auto addMove = [&](DrawCommand::Kind kind, std::int64_t x, std::int64_t y) {
    commands_.push_back({kind, x, y, !noDraw, penReturns, 0});
    noDraw = penReturns = false;
  };

  while (!reader.atEnd()) {
    const char c = reader.peek();
    reader.take();
    const char letter = upper(c);
    if (letter == 'B') {
      noDraw = true;
    } else if (letter == 'N') {
      penReturns = true;
    } else if (const auto step = stepOf(letter)) {
      const std::int64_t n = reader.number().value_or(1);
      addMove(DrawCommand::Kind::Move, step->x * n, step->y * n);
    } else if (letter == 'M') {
      char xSign = '\0', ySign = '\0';
      const std::int64_t x = reader.signedNumber(xSign);
      if (reader.peek() != ',') malformed();
      reader.take();
      const std::int64_t y = reader.signedNumber(ySign);
      addMove(xSign != '\0' ? DrawCommand::Kind::Move : DrawCommand::Kind::MoveTo, x, y);
    } else if (letter == 'C') {
      const auto color = reader.number();
      if (!color || *color > 15) malformed();
      commands_.push_back({DrawCommand::Kind::Color, 0, 0, false, false, static_cast<int>(*color)});
    } else {
      malformed();
    }
  }
}

PenPoint DrawString::run(PenPoint pen, int color,
                         const std::function<void(const DrawStroke&)>& stroke) const {
  for (const DrawCommand& command : commands_) {
    if (command.kind == DrawCommand::Kind::Color) {
      color = command.color;
      continue;
    }
    const PenPoint end = command.kind == DrawCommand::Kind::MoveTo
                             ? PenPoint{command.x, command.y}
                             : PenPoint{pen.x + command.x, pen.y + command.y};
    if (command.draw) stroke({pen, end, color});
    if (!command.penReturns) pen = end;
  }
  return pen;
}

}  // namespace cuchilla

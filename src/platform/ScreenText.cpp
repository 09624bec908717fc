// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ScreenText.h"

#include "common/Utf8.h"

namespace cuchilla {

std::string textSnapshot(const Framebuffer& frame) {
  std::string text;
  text.reserve(static_cast<std::size_t>(frame.rows()) * (kColumns + 1));
  for (int row = 1; row <= frame.rows(); ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const char32_t c = frame.cell(row, column);
      appendUtf8(text, c == 0 ? U' ' : c);
    }
    text += '\n';
  }
  return text;
}

}  // namespace cuchilla

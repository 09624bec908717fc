// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/CenteredText.h"

#include "common/Single.h"
#include "common/Utf8.h"

namespace cuchilla {

std::string trimSpaces(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

int centeredColumn(int length) {
  return static_cast<int>(roundHalfEven(41 - static_cast<Extended>(length) / 2));
}

void printCentered(TextConsole& console, int row, std::string_view text) {
  const int length = static_cast<int>(countUtf8(text));
  console.locate(row, centeredColumn(length));
  console.printText(text);
}

}  // namespace cuchilla

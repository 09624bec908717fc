#include "app/Helpers.h"

#include <cmath>

#include "common/Single.h"
#include "display/Utf8.h"

namespace cuchilla {

void clearInputLine(TextConsole& console, bool onGraphScreen) {
  const int row = inputRow(onGraphScreen);
  console.locate(row, 1);
  console.printText(std::string(79, ' '), true);
  console.locate(row, 1);
}

std::string trimSpaces(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

float focalRatioCut(float focalLength, float diameter) {
  return toSingle(std::floor(quotient(100 * static_cast<Extended>(focalLength), diameter)) / 100);
}

int centredColumn(int length) {
  return static_cast<int>(roundHalfEven(41 - static_cast<Extended>(length) / 2));
}

void printCentered(TextConsole& console, int row, std::string_view text) {
  const int length = static_cast<int>(decodeUtf8(text).size());
  console.locate(row, centredColumn(length));
  console.printText(text);
}

}  // namespace cuchilla

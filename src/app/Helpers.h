#pragma once
#include <string>
#include <string_view>

#include "display/TextConsole.h"

namespace cuchilla {

// The row every prompt stands on: 28 once the graph screen has been shown, else 25.
inline int inputRow(bool onGraphScreen) {
  return onGraphScreen ? 28 : 25;
}

// Blanks columns 1 to 79 of the input row and leaves the cursor at its column 1.
void clearInputLine(TextConsole& console, bool onGraphScreen);

// The text without its leading and trailing blanks (code 32 only; tabs stay).
std::string trimSpaces(std::string_view text);

// The focal ratio F / D cut down to two decimals: floor(100 F / D) / 100, as a single.
float focalRatioCut(float focalLength, float diameter);

// Column where printCentered starts a text of `length` characters: 41 - length / 2,
// rounded to the nearest integer, halves to even.
int centredColumn(int length);

// Prints the text on `row`, centred on the 80 columns, without a line end.
void printCentered(TextConsole& console, int row, std::string_view text);

}  // namespace cuchilla

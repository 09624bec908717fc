// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts placed on the 80 columns: centered titles and the blanks trimmed off numbers.
#include <string>
#include <string_view>

#include "display/TextConsole.h"

namespace cuchilla {

// The text without its leading and trailing blanks (code 32 only; tabs stay).
std::string trimSpaces(std::string_view text);

// Column where printCentered starts a text of `length` characters: 41 - length / 2,
// rounded to the nearest integer, halves to even.
int centeredColumn(int length);

// Prints the text on `row`, centered on the 80 columns, without a line end.
void printCentered(TextConsole& console, int row, std::string_view text);

}  // namespace cuchilla

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The screen's text grid as text: what a headless snapshot saves as NAME.txt and what
// the web page copies to the clipboard.
//
//   one line per text row (25 in text mode, 30 in graphics mode), each exactly 80
//   characters in UTF-8: the character last printed in each cell, a blank where none
//   was; '\n' after every line
#include <string>

#include "platform/Framebuffer.h"

namespace cuchilla {

std::string textSnapshot(const Framebuffer& frame);

}  // namespace cuchilla

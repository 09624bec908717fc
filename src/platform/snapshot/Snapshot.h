#pragma once
// Saved screens of a headless run: NAME.txt holds the text grid, NAME.png the pixels as
// the operator sees them.
//
//   .txt  one line per text row (25 in text mode, 30 in graphics mode), each exactly 80
//         characters in UTF-8: the character last printed in each cell, a blank where none
//         was; '\n' after every line
//   .png  8-bit RGB at the mode's size (640 x 400 or 640 x 480, not stretched), colors
//         through the frame's palette (toRgb)
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/Framebuffer.h"

namespace cuchilla {

// The .txt text of the frame's text grid.
std::string textSnapshot(const Framebuffer& frame);

// Writes dir/NAME.txt and dir/NAME.png, replacing earlier files of that name. name must
// be a valid snap name (isValidSnapName), so that the files stay inside dir; anything else
// is std::invalid_argument. A file that cannot be written is std::runtime_error naming it.
void saveSnapshot(const Framebuffer& frame, const std::filesystem::path& dir,
                  std::string_view name);

}  // namespace cuchilla

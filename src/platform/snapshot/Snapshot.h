// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Saved screens of a headless run: NAME.txt holds the text grid, NAME.png the pixels as
// the operator sees them.
//
//   .txt  the text grid (textSnapshot, platform/ScreenText.h)
//   .png  8-bit RGB at the mode's size (640 x 400 or 640 x 480, not stretched), colors
//         through the frame's palette (toRgb)
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/Framebuffer.h"
#include "platform/ScreenText.h"

namespace cuchilla {

// Writes dir/NAME.txt and dir/NAME.png as one (replaceFiles): both replace the earlier files
// of their names once both are whole, and a failure or a signal leaves both as they were. name must
// be a valid snap name (isValidSnapName), so that the files stay inside dir; anything else is
// std::invalid_argument. A file that cannot be written is WriteError naming it and the reason.
void saveSnapshot(const Framebuffer& frame, const std::filesystem::path& dir,
                  std::string_view name);

}  // namespace cuchilla

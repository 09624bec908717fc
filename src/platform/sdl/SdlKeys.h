// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's keyboard: what a key press and a text event mean to the program.
//
// Printable characters come from text events (the platform's layout, dead keys and
// compose included); Enter, Backspace, Esc, Tab and the extended keys come from key
// events, through one table of SDL keys. A key pressed with Ctrl or left Alt is a
// shortcut: the text event that follows it is dropped. AltGr (right Alt on X11, Ctrl with
// right Alt on Windows) types the characters of the layout and blocks nothing.
#include <SDL.h>

#include <optional>
#include <string_view>
#include <vector>

#include "platform/Key.h"

namespace cuchilla {

struct KeyPress {
  std::optional<Key> key;         // the key the program sees, when the press is no text
  bool toggleFullscreen = false;  // F11 and Alt+Enter: for the window, not the program
  bool blocksText = false;        // the text of this press is dropped (Ctrl, left Alt)
  bool operator==(const KeyPress&) const = default;
};

// What pressing sym with the modifiers mod (KMOD_*) means.
KeyPress mapKeyPress(SDL_Keycode sym, Uint16 mod);

// The keys of the UTF-8 text of a text event, one per code point; a malformed byte is
// skipped.
std::vector<Key> textKeys(std::string_view text);

}  // namespace cuchilla

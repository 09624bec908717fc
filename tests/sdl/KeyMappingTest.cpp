// SPDX-License-Identifier: GPL-3.0-or-later
// The window's keyboard as one table: an SDL key and its modifiers, and what the program
// gets from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sdl/SdlKeys.h"

namespace cuchilla {
namespace {

Key ext(std::uint8_t scan) {
  return Key::extendedKey(scan);
}

struct PressCase {
  const char* what;
  SDL_Keycode sym;
  Uint16 mod;
  KeyPress expected;
};

constexpr KeyPress text{};  // no key of its own: the text event that follows is the key
constexpr KeyPress shortcut{std::nullopt, false, true};
constexpr KeyPress fullscreen{std::nullopt, true, false};
KeyPress key(Key k, bool blocksText = false) {
  return KeyPress{k, false, blocksText};
}

TEST(KeyMapping, EveryKeyAndModifier) {
  const PressCase cases[] = {
      {"Enter", SDLK_RETURN, KMOD_NONE, key(keys::kEnter)},
      {"keypad Enter", SDLK_KP_ENTER, KMOD_NONE, key(keys::kEnter)},
      {"Backspace", SDLK_BACKSPACE, KMOD_NONE, key(keys::kBackspace)},
      {"Esc", SDLK_ESCAPE, KMOD_NONE, key(keys::kEsc)},
      {"Tab", SDLK_TAB, KMOD_NONE, key(keys::kTab)},
      {"Shift+Tab", SDLK_TAB, KMOD_LSHIFT, key(keys::kTab)},
      {"Up", SDLK_UP, KMOD_NONE, key(ext(72))},
      {"Down", SDLK_DOWN, KMOD_NONE, key(ext(80))},
      {"Left", SDLK_LEFT, KMOD_NONE, key(ext(75))},
      {"Right", SDLK_RIGHT, KMOD_NONE, key(ext(77))},
      {"Home", SDLK_HOME, KMOD_NONE, key(ext(71))},
      {"End", SDLK_END, KMOD_NONE, key(ext(79))},
      {"PgUp", SDLK_PAGEUP, KMOD_NONE, key(ext(73))},
      {"PgDn", SDLK_PAGEDOWN, KMOD_NONE, key(ext(81))},
      {"Ins", SDLK_INSERT, KMOD_NONE, key(ext(82))},
      {"Del", SDLK_DELETE, KMOD_NONE, key(ext(83))},
      {"Print Screen (taken by the screen capture)", SDLK_PRINTSCREEN, KMOD_NONE, key(ext(55))},
      {"F1", SDLK_F1, KMOD_NONE, key(ext(59))},
      {"F5", SDLK_F5, KMOD_NONE, key(ext(63))},
      {"F10", SDLK_F10, KMOD_NONE, key(ext(68))},
      {"F12", SDLK_F12, KMOD_NONE, key(ext(134))},
      {"F11 toggles full screen", SDLK_F11, KMOD_NONE, fullscreen},
      {"Alt+Enter toggles full screen", SDLK_RETURN, KMOD_RALT, fullscreen},
      {"left Alt+keypad Enter toggles full screen", SDLK_KP_ENTER, KMOD_LALT,
       KeyPress{std::nullopt, true, true}},
      {"keypad 8 without NumLock is Up", SDLK_KP_8, KMOD_NONE, key(ext(72))},
      {"keypad 2 without NumLock is Down", SDLK_KP_2, KMOD_NONE, key(ext(80))},
      {"keypad 4 without NumLock is Left", SDLK_KP_4, KMOD_NONE, key(ext(75))},
      {"keypad 6 without NumLock is Right", SDLK_KP_6, KMOD_NONE, key(ext(77))},
      {"keypad 7 without NumLock is Home", SDLK_KP_7, KMOD_NONE, key(ext(71))},
      {"keypad 1 without NumLock is End", SDLK_KP_1, KMOD_NONE, key(ext(79))},
      {"keypad 9 without NumLock is PgUp", SDLK_KP_9, KMOD_NONE, key(ext(73))},
      {"keypad 3 without NumLock is PgDn", SDLK_KP_3, KMOD_NONE, key(ext(81))},
      {"keypad 0 without NumLock is Ins", SDLK_KP_0, KMOD_NONE, key(ext(82))},
      {"keypad . without NumLock is Del", SDLK_KP_PERIOD, KMOD_NONE, key(ext(83))},
      {"keypad 8 with NumLock is text", SDLK_KP_8, KMOD_NUM, text},
      {"keypad . with NumLock is text", SDLK_KP_PERIOD, KMOD_NUM, text},
      {"a letter is text", SDLK_a, KMOD_NONE, text},
      {"Shift+letter is text", SDLK_a, KMOD_LSHIFT, text},
      {"a digit is text", SDLK_7, KMOD_NONE, text},
      {"Space is text", SDLK_SPACE, KMOD_NONE, text},
      {"Ctrl+letter is a shortcut", SDLK_c, KMOD_LCTRL, shortcut},
      {"right Ctrl+letter is a shortcut", SDLK_c, KMOD_RCTRL, shortcut},
      {"left Alt+letter is a shortcut", SDLK_x, KMOD_LALT, shortcut},
      {"AltGr (right Alt) types the layout's character", SDLK_2, KMOD_RALT, text},
      {"AltGr as Ctrl+right Alt types it too", SDLK_2, KMOD_LCTRL | KMOD_RALT, text},
      {"AltGr as Mode types it too", SDLK_q, KMOD_MODE, text},
      {"Ctrl+Enter is still Enter, and blocks its text", SDLK_RETURN, KMOD_LCTRL,
       key(keys::kEnter, true)},
      {"a key of no meaning", SDLK_CAPSLOCK, KMOD_NONE, text},
  };
  for (const PressCase& c : cases) {
    EXPECT_EQ(mapKeyPress(c.sym, c.mod), c.expected) << c.what;
  }
}

TEST(KeyMapping, TextEventsGiveOneKeyPerCodePoint) {
  const struct {
    std::string text;
    std::vector<char32_t> expected;
  } cases[] = {
      {"a", {U'a'}},
      {"ñ", {U'ñ'}},
      {"á€", {U'á', U'€'}},
      {"\xF0\x9F\x98\x80", {0x1F600}},
      {"a\xFFz", {U'a', U'z'}},   // a byte that is no UTF-8 is skipped
      {"\xC0\xAF", {}},           // an overlong form is no character
      {"\xED\xA0\x80x", {U'x'}},  // nor a surrogate
      {"", {}},
  };
  for (const auto& c : cases) {
    std::vector<Key> expected;
    for (char32_t code : c.expected) expected.push_back(Key::character(code));
    EXPECT_EQ(textKeys(c.text), expected) << c.text;
  }
}

}  // namespace
}  // namespace cuchilla

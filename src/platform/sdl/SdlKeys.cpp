// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sdl/SdlKeys.h"

#include <algorithm>
#include <iterator>

#include "common/Utf8.h"

namespace cuchilla {

namespace {

struct KeyMapping {
  SDL_Keycode sym;
  Key key;
};

// The keys that are no text, one line each.
constexpr KeyMapping kKeys[] = {
    {SDLK_RETURN, keys::kEnter},
    {SDLK_KP_ENTER, keys::kEnter},
    {SDLK_BACKSPACE, keys::kBackspace},
    {SDLK_ESCAPE, keys::kEsc},
    {SDLK_TAB, keys::kTab},
    {SDLK_UP, Key::extendedKey(keys::kScanUp)},
    {SDLK_DOWN, Key::extendedKey(keys::kScanDown)},
    {SDLK_LEFT, Key::extendedKey(keys::kScanLeft)},
    {SDLK_RIGHT, Key::extendedKey(keys::kScanRight)},
    {SDLK_HOME, Key::extendedKey(keys::kScanHome)},
    {SDLK_END, Key::extendedKey(keys::kScanEnd)},
    {SDLK_PAGEUP, Key::extendedKey(keys::kScanPgUp)},
    {SDLK_PAGEDOWN, Key::extendedKey(keys::kScanPgDn)},
    {SDLK_INSERT, Key::extendedKey(keys::kScanIns)},
    {SDLK_DELETE, Key::extendedKey(keys::kScanDel)},
    {SDLK_PRINTSCREEN, Key::extendedKey(keys::kScanPrintScreen)},
    {SDLK_F1, keys::functionKey(1)},
    {SDLK_F2, keys::functionKey(2)},
    {SDLK_F3, keys::functionKey(3)},
    {SDLK_F4, keys::functionKey(4)},
    {SDLK_F5, keys::functionKey(5)},
    {SDLK_F6, keys::functionKey(6)},
    {SDLK_F7, keys::functionKey(7)},
    {SDLK_F8, keys::functionKey(8)},
    {SDLK_F9, keys::functionKey(9)},
    {SDLK_F10, keys::functionKey(10)},
    {SDLK_F12, keys::functionKey(12)},  // F11 toggles full screen
};

// With NumLock off the keypad gives the extended keys printed on it; with NumLock on its
// digits are text.
constexpr KeyMapping kKeypadMoves[] = {
    {SDLK_KP_8, Key::extendedKey(keys::kScanUp)},
    {SDLK_KP_2, Key::extendedKey(keys::kScanDown)},
    {SDLK_KP_4, Key::extendedKey(keys::kScanLeft)},
    {SDLK_KP_6, Key::extendedKey(keys::kScanRight)},
    {SDLK_KP_7, Key::extendedKey(keys::kScanHome)},
    {SDLK_KP_1, Key::extendedKey(keys::kScanEnd)},
    {SDLK_KP_9, Key::extendedKey(keys::kScanPgUp)},
    {SDLK_KP_3, Key::extendedKey(keys::kScanPgDn)},
    {SDLK_KP_0, Key::extendedKey(keys::kScanIns)},
    {SDLK_KP_PERIOD, Key::extendedKey(keys::kScanDel)},
};

template <std::size_t N>
std::optional<Key> lookUp(const KeyMapping (&table)[N], SDL_Keycode sym) {
  const auto found = std::find_if(std::begin(table), std::end(table),
                                  [sym](const KeyMapping& m) { return m.sym == sym; });
  if (found == std::end(table)) return std::nullopt;
  return found->key;
}

}  // namespace

KeyPress mapKeyPress(SDL_Keycode sym, Uint16 mod) {
  KeyPress press;
  const bool altGr = (mod & (KMOD_RALT | KMOD_MODE)) != 0;
  press.blocksText = (mod & KMOD_LALT) != 0 || ((mod & KMOD_CTRL) != 0 && !altGr);
  if (sym == SDLK_F11 || ((mod & KMOD_ALT) != 0 && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER))) {
    press.toggleFullscreen = true;
    return press;
  }
  press.key = lookUp(kKeys, sym);
  if (!press.key && (mod & KMOD_NUM) == 0) press.key = lookUp(kKeypadMoves, sym);
  return press;
}

std::vector<Key> textKeys(std::string_view text) {
  std::vector<Key> out;
  for (std::size_t i = 0; i < text.size();) {
    if (const auto c = decodeUtf8At(text, i)) {
      out.push_back(Key::character(*c));
    } else {
      ++i;
    }
  }
  return out;
}

}  // namespace cuchilla

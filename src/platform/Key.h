// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One keystroke as the console sees it: a character (its Unicode code point), or
// an extended key (code 0 and a PC scan code), as a keyboard buffer holds them.
#include <cstdint>

namespace cuchilla {

struct Key {
  char32_t code = 0;      // the character; 0 for an extended key
  std::uint8_t scan = 0;  // the scan code of an extended key; 0 for a character

  bool extended() const { return code == 0; }
  bool operator==(const Key&) const = default;

  static constexpr Key character(char32_t c) { return Key{c, 0}; }
  static constexpr Key extendedKey(std::uint8_t s) { return Key{0, s}; }
};

namespace keys {
constexpr Key kEnter = Key::character(13);
constexpr Key kEsc = Key::character(27);
constexpr Key kBackspace = Key::character(8);
constexpr Key kTab = Key::character(9);
constexpr Key kSpace = Key::character(' ');

// Scan codes of the extended keys.
constexpr std::uint8_t kScanF1 = 59;  // F1..F10 are 59..68
constexpr std::uint8_t kScanF11 = 133;
constexpr std::uint8_t kScanF12 = 134;
constexpr std::uint8_t kScanHome = 71;
constexpr std::uint8_t kScanUp = 72;
constexpr std::uint8_t kScanPgUp = 73;
constexpr std::uint8_t kScanLeft = 75;
constexpr std::uint8_t kScanRight = 77;
constexpr std::uint8_t kScanEnd = 79;
constexpr std::uint8_t kScanDown = 80;
constexpr std::uint8_t kScanPgDn = 81;
constexpr std::uint8_t kScanIns = 82;
constexpr std::uint8_t kScanDel = 83;
// Print Screen: saved by the window's screen capture, it never reaches the program.
constexpr std::uint8_t kScanPrintScreen = 55;

constexpr Key functionKey(int n) {
  return Key::extendedKey(n <= 10 ? static_cast<std::uint8_t>(kScanF1 + n - 1)
                                  : static_cast<std::uint8_t>(kScanF11 + n - 11));
}
}  // namespace keys

}  // namespace cuchilla

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Eight pixels of one bit each, as a bitmap byte holds them (bit 7 leftmost), spread to
// eight bytes of 0 or 1 in screen order: the glyphs and the image planes are drawn eight
// pixels at a time by multiplying, shifting and or-ing these words, then copying them
// into the framebuffer's row.
#include <array>
#include <cstdint>
#include <cstring>

namespace cuchilla {

namespace detail {

constexpr std::array<std::array<std::uint8_t, 8>, 256> kSpreadBytes = [] {
  std::array<std::array<std::uint8_t, 8>, 256> table{};
  for (int bits = 0; bits < 256; ++bits)
    for (int i = 0; i < 8; ++i) table[bits][i] = (bits >> (7 - i)) & 1;
  return table;
}();

}  // namespace detail

// The word whose bytes in memory are the eight pixels of bits, leftmost first, each 0 or 1.
// Multiplied by an attribute (0-15) or shifted left by up to 3, each byte stays in its own.
inline std::uint64_t spreadBits(std::uint8_t bits) {
  std::uint64_t word;
  std::memcpy(&word, detail::kSpreadBytes[bits].data(), 8);
  return word;
}

}  // namespace cuchilla

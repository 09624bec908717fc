// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The 8 x 16 console font embedded into the program at build time (a PSF font of
// Debian's console-setup-linux package). Glyphs are found through the font's own
// Unicode table, since its glyph order is no code page.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace cuchilla {

class Font {
 public:
  static constexpr int kWidth = 8;
  static constexpr int kHeight = 16;

  // The embedded font, parsed once.
  static const Font& embedded();

  // The glyph of a character: kHeight bytes, one per pixel row, bit 7 leftmost.
  // Characters the font lacks show as '?'.
  const std::uint8_t* glyph(char32_t c) const {
    return c < latin_.size() ? latin_[c] : beyondLatin(c);
  }
  bool has(char32_t c) const;

  // Parses PSF1 or PSF2 data with a Unicode table; throws std::runtime_error on bad data.
  // The glyphs are read where they lie: the data must outlive the font.
  Font(const std::uint8_t* data, std::size_t size);

 private:
  struct Entry {
    char32_t code;
    std::uint32_t glyph;
  };
  const Entry* find(char32_t c) const;
  const std::uint8_t* beyondLatin(char32_t c) const;
  const std::uint8_t* glyphAt(std::uint32_t index) const {
    return glyphs_ + static_cast<std::size_t>(index) * kHeight;
  }

  const std::uint8_t* glyphs_ = nullptr;  // count glyphs of kHeight bytes, in the data
  std::vector<Entry> map_;                // the codes from 256 up, sorted by code, then by glyph
  const std::uint8_t* fallback_ = nullptr;
  // The glyph of each code below 256 (the fallback where the font has none), and whether
  // the font has one.
  std::array<const std::uint8_t*, 256> latin_{};
  std::array<bool, 256> latinKnown_{};
};

}  // namespace cuchilla

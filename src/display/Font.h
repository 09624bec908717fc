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
  using Glyph = std::array<std::uint8_t, kHeight>;  // one byte per pixel row, bit 7 leftmost

  // The embedded font, parsed once.
  static const Font& embedded();

  // The glyph of a character; characters the font lacks show as '?'.
  const Glyph& glyph(char32_t c) const;
  bool has(char32_t c) const;

  // Parses PSF1 or PSF2 data with a Unicode table; throws std::runtime_error on bad data.
  Font(const std::uint8_t* data, std::size_t size);

 private:
  struct Entry {
    char32_t code;
    std::uint32_t glyph;
  };
  const Entry* find(char32_t c) const;

  std::vector<Glyph> glyphs_;
  std::vector<Entry> map_;  // sorted by code
  std::uint32_t fallback_ = 0;
  std::array<std::uint32_t, 256> latin_{};  // the glyph of each code below 256, looked up once
};

}  // namespace cuchilla

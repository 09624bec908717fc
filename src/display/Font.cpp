// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/Font.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "common/Utf8.h"

namespace cuchilla {

extern const std::uint8_t kFontData[];
extern const std::size_t kFontSize;

namespace {

std::uint32_t readLe32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

Font::Font(const std::uint8_t* data, std::size_t size) {
  std::uint32_t count = 0, height = 0, bytesPerGlyph = 0, headerSize = 0;
  bool psf2 = false;
  if (size >= 4 && data[0] == 0x36 && data[1] == 0x04) {
    count = (data[2] & 0x01) ? 512 : 256;
    height = data[3];
    bytesPerGlyph = height;
    headerSize = 4;
    if (!(data[2] & 0x02)) throw std::runtime_error("console font has no Unicode table");
  } else if (size >= 32 && readLe32(data) == 0x864AB572u) {
    psf2 = true;
    headerSize = readLe32(data + 8);
    if (!(readLe32(data + 12) & 1)) throw std::runtime_error("console font has no Unicode table");
    count = readLe32(data + 16);
    bytesPerGlyph = readLe32(data + 20);
    height = readLe32(data + 24);
    if (readLe32(data + 28) != kWidth)
      throw std::runtime_error("console font is not 8 pixels wide");
  } else {
    throw std::runtime_error("not a PSF console font");
  }
  if (height != kHeight || bytesPerGlyph != kHeight)
    throw std::runtime_error("console font is not 8 x 16");
  const std::size_t glyphBytes = static_cast<std::size_t>(count) * bytesPerGlyph;
  if (size < headerSize + glyphBytes) throw std::runtime_error("console font is truncated");

  glyphs_ = data + headerSize;
  // A code of the Latin-1 range goes straight to its table, the first glyph that lists it
  // winning; the rest go to the sorted map.
  std::array<std::uint32_t, 256> latin{};
  auto add = [&](char32_t c, std::uint32_t g) {
    if (c < latin.size()) {
      if (!latinKnown_[c]) latinKnown_[c] = true, latin[c] = g;
    } else {
      map_.push_back({c, g});
    }
  };

  // The Unicode table: for each glyph a list of code points up to a terminator; a
  // sequence start introduces combining sequences, which the console never prints.
  const std::uint8_t* p = data + headerSize + glyphBytes;
  const std::uint8_t* end = data + size;
  map_.reserve(static_cast<std::size_t>(end - p) / (psf2 ? 1 : 2));  // at most one per unit
  for (std::uint32_t g = 0; g < count && p < end; ++g) {
    bool inSequence = false;
    if (psf2) {
      while (p < end && *p != 0xFF) {
        if (*p == 0xFE) {
          inSequence = true;
          ++p;
          continue;
        }
        const std::string_view rest(reinterpret_cast<const char*>(p),
                                    static_cast<std::size_t>(end - p));
        std::size_t used = 0;
        const std::optional<char32_t> c = decodeUtf8At(rest, used);
        if (!c) throw std::runtime_error("console font has a bad Unicode table");
        if (!inSequence) add(*c, g);
        p += used;
      }
      ++p;
    } else {
      while (end - p >= 2) {
        const char32_t c = p[0] | (p[1] << 8);
        p += 2;
        if (c == 0xFFFF) break;
        if (c == 0xFFFE) {
          inSequence = true;
          continue;
        }
        if (!inSequence) add(c, g);
      }
    }
  }
  // By code, and among equal codes by glyph: the first glyph that lists a code is its.
  std::sort(map_.begin(), map_.end(), [](const Entry& a, const Entry& b) {
    return a.code != b.code ? a.code < b.code : a.glyph < b.glyph;
  });
  if (!latinKnown_[U'?']) throw std::runtime_error("console font has no '?'");
  fallback_ = glyphAt(latin[U'?']);
  for (std::size_t c = 0; c < latin_.size(); ++c)
    latin_[c] = latinKnown_[c] ? glyphAt(latin[c]) : fallback_;
}

const Font::Entry* Font::find(char32_t c) const {
  auto it = std::lower_bound(map_.begin(), map_.end(), c,
                             [](const Entry& e, char32_t code) { return e.code < code; });
  return it != map_.end() && it->code == c ? &*it : nullptr;
}

bool Font::has(char32_t c) const {
  return c < latinKnown_.size() ? latinKnown_[c] : find(c) != nullptr;
}

const std::uint8_t* Font::beyondLatin(char32_t c) const {
  const Entry* e = find(c);
  return e ? glyphAt(e->glyph) : fallback_;
}

const Font& Font::embedded() {
  static const Font font(kFontData, kFontSize);
  return font;
}

}  // namespace cuchilla

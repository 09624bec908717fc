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

  glyphs_.resize(count);
  for (std::uint32_t g = 0; g < count; ++g)
    std::copy_n(data + headerSize + g * bytesPerGlyph, kHeight, glyphs_[g].begin());

  // The Unicode table: for each glyph a list of code points up to a terminator; a
  // sequence start introduces combining sequences, which the console never prints.
  const std::uint8_t* p = data + headerSize + glyphBytes;
  const std::uint8_t* end = data + size;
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
        if (!inSequence) map_.push_back({*c, g});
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
        if (!inSequence) map_.push_back({c, g});
      }
    }
  }
  std::stable_sort(map_.begin(), map_.end(),
                   [](const Entry& a, const Entry& b) { return a.code < b.code; });
  const Entry* question = find(U'?');
  if (!question) throw std::runtime_error("console font has no '?'");
  fallback_ = question->glyph;
  for (char32_t c = 0; c < latin_.size(); ++c) {
    const Entry* e = find(c);
    latin_[c] = e ? e->glyph : fallback_;
  }
}

const Font::Entry* Font::find(char32_t c) const {
  auto it = std::lower_bound(map_.begin(), map_.end(), c,
                             [](const Entry& e, char32_t code) { return e.code < code; });
  return it != map_.end() && it->code == c ? &*it : nullptr;
}

bool Font::has(char32_t c) const {
  return find(c) != nullptr;
}

const Font::Glyph& Font::glyph(char32_t c) const {
  if (c < latin_.size()) return glyphs_[latin_[c]];
  const Entry* e = find(c);
  return glyphs_[e ? e->glyph : fallback_];
}

const Font& Font::embedded() {
  static const Font font(kFontData, kFontSize);
  return font;
}

}  // namespace cuchilla

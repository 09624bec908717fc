// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// UTF-8 to code points and back, for the texts the console prints and reads.
#include <optional>
#include <string>
#include <string_view>

namespace cuchilla {

// Decodes the one UTF-8 sequence at text[pos] and moves pos past it. Nothing, and pos
// unchanged, for a truncated sequence, a stray continuation byte, an overlong form, a
// surrogate or a value above U+10FFFF.
std::optional<char32_t> decodeUtf8At(std::string_view text, std::size_t& pos);

// The character at text[pos] as decodeUtf8 reads it (a malformed sequence is U+FFFD for
// its first byte), moving pos past what it took; pos < text.size().
inline char32_t nextUtf8(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  if (const std::optional<char32_t> c = decodeUtf8At(text, pos)) return *c;
  ++pos;
  return 0xFFFD;
}

// How many characters decodeUtf8 reads in text (each malformed byte is one).
inline std::size_t countUtf8(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count) nextUtf8(text, pos);
  return count;
}

// Decodes UTF-8; a malformed sequence becomes U+FFFD, one per bad byte.
std::u32string decodeUtf8(std::string_view text);
// Encodes code points; a value that is no code point (a surrogate, above U+10FFFF) is
// written as U+FFFD, so the text stays valid and the value still takes one character.
std::string encodeUtf8(std::u32string_view text);
void appendUtf8(std::string& out, char32_t c);

// Whether text is UTF-8 throughout (decodeUtf8At takes every sequence).
bool isValidUtf8(std::string_view text);

// text with its control characters (U+0000 to U+001F, U+007F to U+009F: a line feed, ESC,
// the terminal's CSI) written as \xHH or \u00HH, and any byte that is no UTF-8 as \xHH,
// so that a name from elsewhere reaches a terminal as text of one line, never as a command.
std::string escapeControls(std::string_view text);

}  // namespace cuchilla

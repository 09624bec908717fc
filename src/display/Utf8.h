#pragma once
// UTF-8 to code points and back, for the texts the console prints and reads.
#include <string>
#include <string_view>

namespace cuchilla {

// Decodes UTF-8; a malformed sequence becomes U+FFFD, one per bad byte.
std::u32string decodeUtf8(std::string_view text);
// Encodes code points; a value that is no code point (a surrogate, above U+10FFFF) is
// written as U+FFFD, so the text stays valid and the value still takes one character.
std::string encodeUtf8(std::u32string_view text);
void appendUtf8(std::string& out, char32_t c);

}  // namespace cuchilla

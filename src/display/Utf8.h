#pragma once
// UTF-8 to code points and back, for the texts the console prints and reads.
#include <string>
#include <string_view>

namespace cuchilla {

// Decodes UTF-8; a malformed sequence becomes U+FFFD, one per bad byte.
std::u32string decodeUtf8(std::string_view text);
std::string encodeUtf8(std::u32string_view text);
void appendUtf8(std::string& out, char32_t c);

}  // namespace cuchilla

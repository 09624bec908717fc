#pragma once
// Which of 64 pixels of a row (a byte each) have one attribute, as the bits of a word:
// the flood reads the border pixels of a row 64 at a time this way. Two forms, the same
// bits: the portable one works on 8 bytes at a time in a 64-bit word; where SSE2 is there
// (every x86-64), 16 bytes are compared at a time.
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cuchilla {

// Bit i set where byte i of the 64 at p is value; the portable form.
inline std::uint64_t equalBytesPortable(const std::uint8_t* p, std::uint8_t value) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;
  // Multiplying a word of eight bytes of 0 or 1 by this puts byte i (in memory order) into
  // bit 56 + i.
  constexpr std::uint64_t kInOrder =
      std::endian::native == std::endian::little ? 0x0102040810204080 : 0x8040201008040201;
  std::uint64_t bits = 0;
  for (int g = 0; g < 8; ++g) {
    std::uint64_t x;
    std::memcpy(&x, p + 8 * g, 8);
    x ^= kOnes * value;
    // The top bit of each byte of nonzero: whether that byte of x is not 0 (no carry leaves
    // a byte: at most 0x7F + 0x7F).
    const std::uint64_t nonzero = ((x & kLow7) + kLow7) | x;
    bits |= ((((~nonzero & ~kLow7) >> 7) * kInOrder) >> 56) << (8 * g);
  }
  return bits;
}

// Bit i set where byte i of the 64 at p is value.
inline std::uint64_t equalBytes(const std::uint8_t* p, std::uint8_t value) {
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(static_cast<char>(value));
  std::uint64_t bits = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const auto mask = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, wanted)));
    bits |= std::uint64_t{mask} << (16 * i);
  }
  return bits;
#else
  return equalBytesPortable(p, value);
#endif
}

}  // namespace cuchilla

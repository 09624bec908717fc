// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Bits gathered from pixels (a byte each, attributes 0-15) many at a time:
// - which of 64 pixels of a row have one attribute, as the bits of a word, as the flood
//   reads the border pixels of a row;
// - the four bit planes of 8 or 16 pixels, as a capture holds them.
// Each in two forms with the same bits: a portable one on 8 bytes at a time in a 64-bit
// word, and where SSE2 is there (every x86-64) one on 16 bytes at a time.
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

// The four bit planes of the 8 pixels of eight (bytes in memory order), as a capture holds
// them: plane k's byte at out[k * stride], the leftmost pixel in bit 7.
inline void gatherPlanes8(std::uint64_t eight, std::uint8_t* out, std::size_t stride) {
  // Multiplying a word of eight bytes of 0 or 1 by this puts byte i (in memory order) into
  // bit 7 - i of the top byte.
  constexpr std::uint64_t kReversed =
      std::endian::native == std::endian::little ? 0x8040201008040201 : 0x0102040810204080;
  for (std::size_t plane = 0; plane < 4; ++plane)
    out[plane * stride] =
        static_cast<std::uint8_t>((((eight >> plane) & 0x0101010101010101) * kReversed) >> 56);
}

// The same for the 16 pixels at p: plane k's two bytes at out + k * stride; the portable
// form.
inline void gatherPlanes16Portable(const std::uint8_t* p, std::uint8_t* out, std::size_t stride) {
  for (int half = 0; half < 2; ++half) {
    std::uint64_t eight;
    std::memcpy(&eight, p + 8 * half, 8);
    gatherPlanes8(eight, out + half, stride);
  }
}

inline void gatherPlanes16(const std::uint8_t* p, std::uint8_t* out, std::size_t stride) {
#if defined(__SSE2__)
  // Each 8 pixels in reverse order, so that the top bits of the bytes come out with the
  // leftmost pixel in bit 7; plane k's bit moved to the top of its byte.
  std::uint64_t left, right;
  std::memcpy(&left, p, 8);
  std::memcpy(&right, p + 8, 8);
  const __m128i x = _mm_set_epi64x(static_cast<long long>(__builtin_bswap64(right)),
                                   static_cast<long long>(__builtin_bswap64(left)));
  auto put = [&](std::size_t plane, __m128i bits) {
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(bits));
    out[plane * stride] = static_cast<std::uint8_t>(mask & 255);
    out[plane * stride + 1] = static_cast<std::uint8_t>(mask >> 8);
  };
  put(0, _mm_slli_epi64(x, 7));
  put(1, _mm_slli_epi64(x, 6));
  put(2, _mm_slli_epi64(x, 5));
  put(3, _mm_slli_epi64(x, 4));
#else
  gatherPlanes16Portable(p, out, stride);
#endif
}

}  // namespace cuchilla

#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vormak {

// Bit i set when byte i of a window of up to 64 bytes equals `value`.
struct ByteMasks {
  std::uint64_t fend = 0;
  std::uint64_t fesc = 0;
  std::uint64_t two = 0;
};

// The KISS reader's hot loop: where FEND, FESC and '2' stand in a window of
// `n` <= 64 bytes, sixteen bytes at a time where the machine allows.
inline ByteMasks ScanWindow(const std::uint8_t* p, std::size_t n) {
  ByteMasks m;
#if defined(__SSE2__)
  if (n == 64) {
    const __m128i fend = _mm_set1_epi8(static_cast<char>(0xC0));
    const __m128i fesc = _mm_set1_epi8(static_cast<char>(0xDB));
    const __m128i two = _mm_set1_epi8('2');
    for (int i = 0; i < 4; ++i) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
      const auto shift = static_cast<unsigned>(16 * i);
      m.fend |=
          std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, fend)))}
          << shift;
      m.fesc |=
          std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, fesc)))}
          << shift;
      m.two |=
          std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, two)))}
          << shift;
    }
    return m;
  }
#endif
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (p[i] == 0xC0) m.fend |= bit;
    if (p[i] == 0xDB) m.fesc |= bit;
    if (p[i] == '2') m.two |= bit;
  }
  return m;
}

// The bits below bit `k` (all bits for k >= 64).
constexpr std::uint64_t BitsBelow(unsigned k) {
  return k >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << k) - 1;
}

}  // namespace vormak

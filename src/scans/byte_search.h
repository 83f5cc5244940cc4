// Finding the end of a line in a short run of text.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "scans/simd.h"

namespace ostrel {

// The position of the first CR or LF in [data, data + size), or `size`.
// For lines of a few dozen characters a library call costs more than the
// search.
inline std::size_t FindLineEnd(const char* data, std::size_t size) {
  std::size_t at = 0;
#if OSTREL_SSE2
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; at + 16 <= size; at += 16) {
    const __m128i group = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(group, cr), _mm_cmpeq_epi8(group, lf));
    if (const int mask = _mm_movemask_epi8(hit)) {
      return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
  }
#endif
  for (; at < size; ++at) {
    if (data[at] == '\r' || data[at] == '\n') return at;
  }
  return size;
}

// Copies the `size` bytes, at least 16, at `from` to `to`, in 16-byte
// moves that may overlap; false when a CR or LF, or another byte below
// 0x0E, is among them: one comparison of their least, not two of each.
inline bool CopyWithoutLineEnd(const char* from, std::size_t size, char* to) {
#if OSTREL_SSE2
  __m128i least = _mm_set1_epi8(-1);
  for (std::size_t at = 0; at + 16 < size; at += 16) {
    const __m128i group = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), group);
    least = _mm_min_epu8(least, group);
  }
  const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + size - 16));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + size - 16), last);
  least = _mm_min_epu8(least, last);
  const __m128i below = _mm_cmpeq_epi8(_mm_min_epu8(least, _mm_set1_epi8('\r')), least);
  return _mm_movemask_epi8(below) == 0;
#else
  std::memcpy(to, from, size);
  return std::all_of(from, from + size,
                     [](char c) { return static_cast<unsigned char>(c) > '\r'; });
#endif
}

}  // namespace ostrel

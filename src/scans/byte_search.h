// Finding the end of a line in a short run of text.
#pragma once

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
// moves that may overlap; false when a CR or LF is among them.
inline bool CopyWithoutLineEnd(const char* from, std::size_t size, char* to) {
#if OSTREL_SSE2
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  __m128i found = _mm_setzero_si128();
  for (std::size_t at = 0; at + 16 < size; at += 16) {
    const __m128i group = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), group);
    found = _mm_or_si128(found, _mm_or_si128(_mm_cmpeq_epi8(group, cr), _mm_cmpeq_epi8(group, lf)));
  }
  const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + size - 16));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + size - 16), last);
  found = _mm_or_si128(found, _mm_or_si128(_mm_cmpeq_epi8(last, cr), _mm_cmpeq_epi8(last, lf)));
  return _mm_movemask_epi8(found) == 0;
#else
  std::memcpy(to, from, size);
  return FindLineEnd(from, size) == size;
#endif
}

}  // namespace ostrel

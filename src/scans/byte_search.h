// Finding one byte in a short run of text, such as the end of a line.
#pragma once

#include <cstddef>
#include <cstring>

#include "scans/simd.h"

namespace ostrel {

// The position of the first `byte` in [data, data + size), or `size` when
// there is none. Lines of records are a few dozen characters long, and for
// them a library call costs more than the search; sixteen bytes are looked at
// together, and only whole groups inside the run are loaded.
inline std::size_t FindByte(const char* data, std::size_t size, char byte) {
  std::size_t at = 0;
#if OSTREL_SSE2
  const __m128i wanted = _mm_set1_epi8(byte);
  for (; at + 16 <= size; at += 16) {
    const __m128i group = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    if (const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(group, wanted))) {
      return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
  }
#endif
  const void* found = std::memchr(data + at, byte, size - at);
  return found ? static_cast<std::size_t>(static_cast<const char*>(found) - data) : size;
}

// Copies the `size` bytes, at least 16, at `from` to `to`, in 16-byte
// moves that may overlap; false when `byte` is among them. A record is
// copied and searched for an early line end in one pass.
inline bool CopyWithoutByte(const char* from, std::size_t size, char* to, char byte) {
#if OSTREL_SSE2
  const __m128i wanted = _mm_set1_epi8(byte);
  __m128i found = _mm_setzero_si128();
  for (std::size_t at = 0; at + 16 < size; at += 16) {
    const __m128i group = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), group);
    found = _mm_or_si128(found, _mm_cmpeq_epi8(group, wanted));
  }
  const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + size - 16));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + size - 16), last);
  found = _mm_or_si128(found, _mm_cmpeq_epi8(last, wanted));
  return _mm_movemask_epi8(found) == 0;
#else
  std::memcpy(to, from, size);
  return std::memchr(from, byte, size) == nullptr;
#endif
}

}  // namespace ostrel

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

}  // namespace ostrel

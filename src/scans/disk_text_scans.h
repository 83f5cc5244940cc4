// The disk text format's scans, sixteen bytes at a time where the
// processor has the instructions, and their portable forms: the reading's
// runs of plain bytes and groups with line ends in them, and the writing's
// groups with line ends. The rules they follow are the character
// operations' in files/text_chars.cpp; these only go faster where nothing
// else can happen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "scans/simd.h"
#include "text/line_end.h"

namespace ostrel {

inline constexpr char kCarriageReturn = 0x0D;
inline constexpr char kLineFeed = 0x0A;

// A 0x1E in the file is special too: inside, that code is the line end.
// The end mark 0x1A and 0x1E differ in one bit alone, so the block forms
// find both with one comparison.
static_assert((kEndMark | (kEndMark ^ kEolChar)) == kEolChar);
inline bool PlainDiskTextByte(char byte) {
  return byte != kCarriageReturn && byte != kLineFeed && byte != kEndMark && byte != kEolChar;
}

#if OSTREL_SSE2

// A bit for each byte of `group` that is not a plain byte: CR, LF, the end
// mark or 0x1E.
inline unsigned SpecialDiskTextBytes(__m128i group) {
  const __m128i special = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(group, _mm_set1_epi8(kCarriageReturn)),
                   _mm_cmpeq_epi8(group, _mm_set1_epi8(kLineFeed))),
      _mm_cmpeq_epi8(_mm_or_si128(group, _mm_set1_epi8(kEndMark ^ kEolChar)),
                     _mm_set1_epi8(kEolChar)));
  return static_cast<unsigned>(_mm_movemask_epi8(special));
}

// Copies the run of plain bytes that `from` starts with, at most `size`, to
// `to` and returns its length. Sixteen bytes move at a time and are looked at
// after they moved, so up to 15 bytes past the run may be written, never
// past `to + size`.
inline std::size_t CopyPlainRun(const char* from, std::size_t size, char* to) {
  std::size_t at = 0;
  for (; at + 16 <= size; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), bytes);
    if (const unsigned mask = SpecialDiskTextBytes(bytes)) {
      return at + static_cast<std::size_t>(__builtin_ctz(mask));
    }
  }
  for (; at < size && PlainDiskTextByte(from[at]); ++at) to[at] = from[at];
  return at;
}

#else

// Whether any byte of `word` equals the byte that `pattern` repeats.
inline constexpr bool WordHasByte(std::uint64_t word, std::uint64_t pattern) {
  const std::uint64_t x = word ^ pattern;
  return ((x - 0x0101010101010101u) & ~x & 0x8080808080808080u) != 0;
}

// Copies the run of plain bytes that `from` starts with, at most `size`, to
// `to` and returns its length; eight bytes are looked at together while none
// of them is special.
inline std::size_t CopyPlainRun(const char* from, std::size_t size, char* to) {
  constexpr std::uint64_t kCr = 0x0D0D0D0D0D0D0D0Du, kLf = 0x0A0A0A0A0A0A0A0Au,
                          kEnd = 0x1A1A1A1A1A1A1A1Au, kEol = 0x1E1E1E1E1E1E1E1Eu;
  std::size_t at = 0;
  for (; at + 8 <= size; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, from + at, 8);
    if (WordHasByte(word, kCr) || WordHasByte(word, kLf) || WordHasByte(word, kEnd) || WordHasByte(word, kEol)) break;
  }
  while (at < size && PlainDiskTextByte(from[at])) ++at;
  std::memcpy(to, from, at);
  return at;
}

#endif

#if OSTREL_SSE2

// Sixteen bytes at a time while the block and the text have room for two
// groups: the group is stored as it is. A CR LF in it becomes one line end,
// the bytes after it stored again one place back; an LF becomes one in its
// place. The next group is then the one sixteen bytes on, so that each group
// can be looked at before the one before is done. Stops before any other
// group with a special byte in it, which the byte-wise rules take.
inline void SkimGroups(const char* block, std::size_t& at, std::size_t valid, char*& out,
                       const char* outEnd) {
  const __m128i cr = _mm_set1_epi8(kCarriageReturn);
  const __m128i lf = _mm_set1_epi8(kLineFeed);
  const __m128i bit2 = _mm_set1_epi8(kEndMark ^ kEolChar);
  const __m128i endOrEol = _mm_set1_epi8(kEolChar);
  while (at + 32 <= valid && outEnd - out >= 32) {
    const char* const from = block + at;
    const __m128i group = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i isCr = _mm_cmpeq_epi8(group, cr);
    const __m128i isLf = _mm_cmpeq_epi8(group, lf);
    const auto crs = static_cast<unsigned>(_mm_movemask_epi8(isCr));
    const auto lfs = static_cast<unsigned>(_mm_movemask_epi8(isLf));
    const auto marks = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(group, bit2), endOrEol)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), group);
    if ((crs | lfs | marks) == 0) {
      at += 16;
      out += 16;
      continue;
    }
    if (marks != 0 || (crs & (crs - 1)) != 0 || (lfs & (lfs - 1)) != 0) return;
    if (lfs == 0) return;  // a lone CR, or one whose LF is in the next group
    const auto lfAt = static_cast<std::size_t>(__builtin_ctz(lfs));
    if (crs == 0) {
      out[lfAt] = kEolChar;  // a lone LF
      at += 16;
      out += 16;
      continue;
    }
    const auto crAt = static_cast<std::size_t>(__builtin_ctz(crs));
    if (lfAt != crAt + 1) return;  // a lone CR and a lone LF
    const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + crAt + 2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + crAt + 1), after);
    out[crAt] = kEolChar;
    at += 16;
    out += 15;
  }
}

#else

inline void SkimGroups(const char*, std::size_t&, std::size_t, char*&, const char*) {}

#endif

// How far ApplyDiskTextInPlace went.
struct InPlaceText {
  std::size_t consumed = 0;  // bytes of the file taken
  std::size_t produced = 0;  // characters they became, at the front
};

// Reading straight into the text's own memory: the file's bytes stand at
// text[start, start + size), and their characters go to the front of
// `text`, CR LF, a lone CR and an LF each as one EolChar and a 0x1E as its
// stand-in. Characters are never more than the bytes they come from, so
// they are stored behind the bytes still to be looked at: a group of
// sixteen only once all of it is taken, and while the characters lag 32
// bytes or more behind, a group and the one after it as SkimGroups does.
// Stops before an end mark, and before a CR that is the last byte while
// `more` bytes may follow it, as the byte after it decides.
inline InPlaceText ApplyDiskTextInPlace(char* text, std::size_t start, std::size_t size,
                                        bool more) {
  const std::size_t end = start + size;
  std::size_t in = start;
  std::size_t out = 0;
  while (in < end) {
#if OSTREL_SSE2
    if (in - out >= 32) {
      char* to = text + out;
      SkimGroups(text, in, end, to, text + end);
      out = static_cast<std::size_t>(to - text);
    }
    while (in + 16 <= end) {
      const __m128i group = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + in));
      if (const unsigned mask = SpecialDiskTextBytes(group)) {
        const auto plain = static_cast<std::size_t>(__builtin_ctz(mask));
        std::memmove(text + out, text + in, plain);
        in += plain;
        out += plain;
        break;
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(text + out), group);
      in += 16;
      out += 16;
    }
#endif
    while (in < end && PlainDiskTextByte(text[in])) text[out++] = text[in++];
    if (in == end) break;
    const char byte = text[in];
    if (byte == kLineFeed) {
      text[out++] = kEolChar;
      ++in;
    } else if (byte == kCarriageReturn) {
      if (in + 1 == end && more) break;
      text[out++] = kEolChar;
      in += in + 1 < end && text[in + 1] == kLineFeed ? 2 : 1;
    } else if (byte == kEolChar) {
      text[out++] = kEolByteStandIn;
      ++in;
    } else {
      break;  // the end mark
    }
  }
  return {in - start, out};
}

}  // namespace ostrel

// The text format a block at a time. Within the loaded block, plain bytes
// and line ends whose bytes are all in it move in one run; the end mark,
// a CR at the block's end and every state but the plain one go through the
// character operations, so the rules are theirs.
#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "files/file_blocks.h"
#include "files/file_system.h"
#include "text/byte_search.h"
#include "text/line_end.h"

namespace ostrel {
namespace {

constexpr char kCarriageReturn = 0x0D;
constexpr char kLineFeed = 0x0A;

bool Plain(char byte) { return byte != kCarriageReturn && byte != kLineFeed && byte != kEndMark; }

#if defined(__SSE2__)

// Copies the run of plain bytes that `from` starts with, at most `size`, to
// `to` and returns its length. Sixteen bytes move at a time and are looked at
// after they moved, so up to 15 bytes past the run may be written, never
// past `to + size`.
std::size_t CopyPlainRun(const char* from, std::size_t size, char* to) {
  const __m128i cr = _mm_set1_epi8(kCarriageReturn);
  const __m128i lf = _mm_set1_epi8(kLineFeed);
  const __m128i end = _mm_set1_epi8(kEndMark);
  std::size_t at = 0;
  for (; at + 16 <= size; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), bytes);
    const __m128i special = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)),
        _mm_cmpeq_epi8(bytes, end));
    if (const int mask = _mm_movemask_epi8(special)) {
      return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
  }
  for (; at < size && Plain(from[at]); ++at) to[at] = from[at];
  return at;
}

#else

// Whether any byte of `word` equals the byte that `pattern` repeats.
constexpr bool HasByte(std::uint64_t word, std::uint64_t pattern) {
  const std::uint64_t x = word ^ pattern;
  return ((x - 0x0101010101010101u) & ~x & 0x8080808080808080u) != 0;
}

// Copies the run of plain bytes that `from` starts with, at most `size`, to
// `to` and returns its length; eight bytes are looked at together while none
// of them is special.
std::size_t CopyPlainRun(const char* from, std::size_t size, char* to) {
  constexpr std::uint64_t kCr = 0x0D0D0D0D0D0D0D0Du, kLf = 0x0A0A0A0A0A0A0A0Au,
                          kEnd = 0x1A1A1A1A1A1A1A1Au;
  std::size_t at = 0;
  for (; at + 8 <= size; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, from + at, 8);
    if (HasByte(word, kCr) || HasByte(word, kLf) || HasByte(word, kEnd)) break;
  }
  while (at < size && Plain(from[at])) ++at;
  std::memcpy(to, from, at);
  return at;
}

#endif

}  // namespace

std::size_t FileReadChars(FileRec& f, char* chars, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    if (f.isOpen && f.mode == FileMode::kReading && !f.eof && !f.errorState) {
      const char* block = f.block.data();
      std::size_t at = f.next;
      const std::size_t valid = f.valid;
      char* out = chars + got;
      char* const outEnd = chars + size;
      while (at < valid && out < outEnd) {
        const std::size_t run = CopyPlainRun(
            block + at, std::min(valid - at, static_cast<std::size_t>(outEnd - out)), out);
        out += run;
        at += run;
        if (at == valid || out == outEnd) break;
        const char byte = block[at];
        if (byte == kLineFeed) {
          *out++ = kEolChar;
          ++at;
        } else if (byte == kCarriageReturn && at + 1 < valid) {
          // CR LF and a lone CR are each one line end.
          *out++ = kEolChar;
          at += block[at + 1] == kLineFeed ? 2 : 1;
        } else {
          break;
        }
      }
      if (at > f.next) {
        got = static_cast<std::size_t>(out - chars);
        f.next = at;
        f.result = resOk;
        continue;
      }
    }
    char ch = '\0';
    FileReadChar(f, ch);
    if (f.eof) break;
    chars[got++] = ch;
  }
  return got;
}

void FileWriteChars(FileRec& f, std::string_view chars) {
  std::size_t at = 0;
  while (at < chars.size()) {
    if (f.isOpen && f.mode == FileMode::kWriting && !f.errorState) {
      // Kept in locals while the block fills: the characters stored into it
      // could otherwise stand for any of the record's fields.
      char* const block = f.block.data();
      std::size_t valid = f.valid;
#if defined(__SSE2__)
      // Sixteen characters at a time while the block and the text have room
      // for a whole group and its line end: the group is stored as it is,
      // and a line end in it is then written as CR LF over it.
      const __m128i eol = _mm_set1_epi8(kEolChar);
      while (valid + 18 <= BlockSize && at + 16 <= chars.size()) {
        const __m128i group = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars.data() + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(block + valid), group);
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(group, eol));
        if (mask == 0) {
          valid += 16;
          at += 16;
          continue;
        }
        const auto plain = static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        block[valid + plain] = kCarriageReturn;
        block[valid + plain + 1] = kLineFeed;
        valid += plain + 2;
        at += plain + 1;
      }
#endif
      while (at < chars.size()) {
        if (chars[at] == kEolChar) {
          if (valid + 2 > BlockSize) break;
          block[valid] = kCarriageReturn;
          block[valid + 1] = kLineFeed;
          valid += 2;
          ++at;
          continue;
        }
        // The run up to the next line end, as much as the block has room for.
        const std::size_t room = std::min(BlockSize - valid, chars.size() - at);
        const std::size_t run = CopyUntilByte(chars.data() + at, room, block + valid, kEolChar);
        if (run == 0) break;
        valid += run;
        at += run;
      }
      f.valid = valid;
      if (at == chars.size()) return;
    }
    // A full block, and every state but the plain one, take the character
    // operation.
    FileWriteChar(f, chars[at++]);
    // Every further character would be dropped or refused the same way.
    if (!f.isOpen || f.mode == FileMode::kReading || f.errorState) return;
  }
}

}  // namespace ostrel

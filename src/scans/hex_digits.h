// Hexadecimal digits, and the sum of the bytes that a run of pairs makes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "scans/simd.h"

namespace ostrel {

// The value of each hexadecimal digit, either case; kNotHex for any other byte.
inline constexpr std::uint8_t kNotHex = 0xFF;
inline constexpr std::array<std::uint8_t, 256> kHexDigitValues = [] {
  std::array<std::uint8_t, 256> table{};
  for (auto& entry : table) entry = kNotHex;
  for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<std::uint8_t>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) table[c] = static_cast<std::uint8_t>(c - 'A' + 10);
  for (int c = 'a'; c <= 'f'; ++c) table[c] = static_cast<std::uint8_t>(c - 'a' + 10);
  return table;
}();

inline std::uint8_t Nibble(char c) { return kHexDigitValues[static_cast<unsigned char>(c)]; }

// The value of the two hexadecimal digits at `at`; only for digits checked already.
inline std::uint8_t HexPairValue(std::string_view text, std::size_t at) {
  return static_cast<std::uint8_t>(Nibble(text[at]) << 4 | Nibble(text[at + 1]));
}

// Adds the bytes that the `size` digits at `digits` make to `sum`, right
// modulo 256; false when any of them is not a hexadecimal digit.
inline bool SumDigitPairsOneByOne(const char* digits, std::size_t size, unsigned& sum) {
  unsigned seen = 0;  // above 15 once a non-digit was met
  for (std::size_t at = 0; at < size; at += 2) {
    const unsigned high = Nibble(digits[at]);
    const unsigned low = Nibble(digits[at + 1]);
    seen |= high | low;
    sum += high << 4 | low;
  }
  return seen <= 15;
}

#if OSTREL_SSE2

// The digit values of the 16 characters kept, added byte by byte to
// `totals`; bits in `bad` for a kept one that is no digit.
[[gnu::always_inline]] inline void AddDigitGroup(__m128i chars, __m128i keep, __m128i& totals,
                                                 __m128i& bad) {
  const __m128i digit = _mm_sub_epi8(chars, _mm_set1_epi8('0'));  // '0'..'9' become 0..9
  // Setting bit 5 makes 'A'..'F' into 'a'..'f' and no other byte into them.
  const __m128i letter =
      _mm_sub_epi8(_mm_or_si128(chars, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
  const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit);
  const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter);
  // A digit's low four bits are its value, a letter's its value less 9.
  const __m128i values = _mm_add_epi8(_mm_and_si128(chars, _mm_set1_epi8(0x0F)),
                                      _mm_and_si128(isLetter, _mm_set1_epi8(9)));
  bad = _mm_or_si128(bad, _mm_andnot_si128(_mm_or_si128(isDigit, isLetter), keep));
  totals = _mm_add_epi8(totals, _mm_and_si128(values, keep));
}

// The pair sum, modulo 256, of digit values added up byte by byte: the high
// digits' totals in the even bytes count sixteen times. Wrapping at 256 in
// each byte keeps both totals right modulo 256.
[[gnu::always_inline]] inline std::uint8_t PairSumOf(__m128i totals) {
  const __m128i lowBytes = _mm_set1_epi16(0x00FF);
  const __m128i pairs = _mm_and_si128(
      _mm_add_epi16(_mm_slli_epi16(_mm_and_si128(totals, lowBytes), 4), _mm_srli_epi16(totals, 8)),
      lowBytes);
  const __m128i sums = _mm_sad_epu8(pairs, _mm_setzero_si128());
  return static_cast<std::uint8_t>(_mm_cvtsi128_si32(sums) +
                                   _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
}

// The bytes from `n` on of a group of 32 at kLastBytes + n, of a group of
// 16 at kLastBytes + 16 + n: a last group shorter than a whole one is
// loaded so that it ends with the digits, and the ones summed already are
// masked off.
alignas(32) inline constexpr unsigned char kLastBytes[64] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

#endif

inline bool SumDigitPairs(const char* digits, std::size_t size, unsigned& sum) {
#if OSTREL_SSE2
  if (size >= 16) {
    const __m128i all = _mm_set1_epi8(-1);
    __m128i totals = _mm_setzero_si128();
    __m128i bad = _mm_setzero_si128();
    std::size_t at = 0;
    for (; at + 16 <= size; at += 16) {
      AddDigitGroup(_mm_loadu_si128(reinterpret_cast<const __m128i*>(digits + at)), all, totals,
                    bad);
    }
    if (at < size) {
      const __m128i keep =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLastBytes + 16 + (size - at)));
      AddDigitGroup(_mm_loadu_si128(reinterpret_cast<const __m128i*>(digits + size - 16)), keep,
                    totals, bad);
    }
    sum += PairSumOf(totals);
    return _mm_movemask_epi8(bad) == 0;
  }
#endif
  return SumDigitPairsOneByOne(digits, size, sum);
}

#if OSTREL_AVX2

// AddDigitGroup for 32 characters, by tables of the high and the low four
// bits: a digit is 3 and 0 to 9, a letter 4 or 6 and 1 to 6.
[[gnu::target("avx2"), gnu::always_inline]] inline void AddDigitGroupAvx2(
    __m256i chars, __m256i keep, __m256i& totals, __m256i& bad) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i high = _mm256_and_si256(_mm256_srli_epi16(chars, 4), nibble);
  const __m256i low = _mm256_and_si256(chars, nibble);
  const __m256i highKinds = _mm256_setr_epi8(0, 0, 0, 1, 2, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                             0, 1, 2, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i lowKinds = _mm256_setr_epi8(1, 3, 3, 3, 3, 3, 3, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 3,
                                            3, 3, 3, 3, 3, 1, 1, 1, 0, 0, 0, 0, 0, 0);
  const __m256i kinds = _mm256_and_si256(_mm256_shuffle_epi8(highKinds, high),
                                         _mm256_shuffle_epi8(lowKinds, low));
  // A letter's low four bits are its value less 9.
  const __m256i letterAdds = _mm256_setr_epi8(0, 0, 0, 0, 9, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                              0, 0, 9, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i values = _mm256_add_epi8(low, _mm256_shuffle_epi8(letterAdds, high));
  bad = _mm256_or_si256(bad, _mm256_andnot_si256(_mm256_cmpgt_epi8(kinds, _mm256_setzero_si256()),
                                                 keep));
  totals = _mm256_add_epi8(totals, _mm256_and_si256(values, keep));
}

// SumDigitPairs thirty-two digits at a time.
[[gnu::target("avx2")]] inline bool SumDigitPairsAvx2(const char* digits, std::size_t size,
                                                      unsigned& sum) {
  if (size < 32) return SumDigitPairs(digits, size, sum);
  const __m256i all = _mm256_set1_epi8(-1);
  __m256i totals = _mm256_setzero_si256();
  __m256i bad = _mm256_setzero_si256();
  std::size_t at = 0;
  for (; at + 32 <= size; at += 32) {
    AddDigitGroupAvx2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(digits + at)), all,
                      totals, bad);
  }
  if (at < size) {
    const __m256i keep =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kLastBytes + (size - at)));
    AddDigitGroupAvx2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(digits + size - 32)),
                      keep, totals, bad);
  }
  sum += PairSumOf(
      _mm_add_epi8(_mm256_castsi256_si128(totals), _mm256_extracti128_si256(totals, 1)));
  return _mm256_testz_si256(bad, bad) != 0;
}

inline const bool kHaveAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();

#endif

// Copies `size` checked digits, lower-case letters made upper case: a
// letter's bit 6 is set, and its bit 5 marks the lower case.
inline void CopyDigitsUpperCase(char* to, const char* from, std::size_t size) {
#if OSTREL_SSE2
  if (size >= 16) {
    const __m128i caseBit = _mm_set1_epi8(0x20);
    auto copy = [&](std::size_t at) __attribute__((always_inline)) {
      const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
      const __m128i lower = _mm_and_si128(_mm_srli_epi16(chars, 1), caseBit);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), _mm_andnot_si128(lower, chars));
    };
    for (std::size_t at = 0; at + 16 < size; at += 16) copy(at);
    copy(size - 16);
    return;
  }
#endif
  for (std::size_t at = 0; at < size; ++at) {
    to[at] = static_cast<char>(from[at] & ~((from[at] >> 1) & 0x20));
  }
}

}  // namespace ostrel

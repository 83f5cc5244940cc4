#include "conversion/hex_record.h"

#include "text/number_conversion.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ostrel {
namespace {

std::uint8_t Nibble(char c) { return kHexDigitValues[static_cast<unsigned char>(c)]; }

bool IsHexPair(std::string_view text, std::size_t at) {
  return (Nibble(text[at]) | Nibble(text[at + 1])) != kNotHex;
}

// The field as it stands in the file, for a message; control characters
// would garble the terminal, so they show as their codes.
std::string Quoted(std::string_view field) {
  std::string text = "\"";
  for (char c : field) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127) {
      text += "\\x" + HexByteText(code);
    } else {
      text += c;
    }
  }
  return text + "\"";
}

// Address records carry a value of a fixed size; any other size would be
// guessed at.
std::optional<RecordFault> CheckAddressRecordLength(const HexRecord& record) {
  struct Kind {
    const char* name;
    unsigned bytes;
  };
  static constexpr Kind kKinds[] = {
      {"extended segment address", 2},
      {"start segment address", 4},
      {"extended linear address", 2},
      {"start linear address", 4},
  };
  if (record.type < kSegmentBaseRecord) return std::nullopt;
  const Kind& kind = kKinds[record.type - kSegmentBaseRecord];
  if (record.byteCount == kind.bytes) return std::nullopt;
  return RecordFault{"record type " + HexByteText(record.type) + " (" + kind.name + ") needs " +
                     std::to_string(kind.bytes) + " data bytes, not " +
                     std::to_string(record.byteCount)};
}

// Adds the bytes that the `size` digits at `digits` make, two digits each,
// to `sum`; false when any of them is not a hexadecimal digit.
bool SumDigitPairsOneByOne(const char* digits, std::size_t size, unsigned& sum) {
  unsigned seen = 0;  // above 15 once a non-digit was met
  for (std::size_t at = 0; at < size; at += 2) {
    const unsigned high = Nibble(digits[at]);
    const unsigned low = Nibble(digits[at + 1]);
    seen |= high | low;
    sum += high << 4 | low;
  }
  return seen <= 15;
}

#if defined(__SSE2__)

// Sixteen digits at a time. Each 16-bit lane holds a pair, its high digit
// in the lower byte; `keep` marks the digits that count.
[[gnu::always_inline]] inline void AddDigitGroup(__m128i chars, __m128i keep, __m128i& sums, __m128i& bad) {
  const __m128i digit = _mm_sub_epi8(chars, _mm_set1_epi8('0'));  // '0'..'9' become 0..9
  // Setting bit 5 makes 'A'..'F' into 'a'..'f' and no other byte into them.
  const __m128i letter =
      _mm_sub_epi8(_mm_or_si128(chars, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
  const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit);
  const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter);
  bad = _mm_or_si128(bad, _mm_andnot_si128(_mm_or_si128(isDigit, isLetter), keep));
  const __m128i nibbles =
      _mm_and_si128(keep, _mm_or_si128(_mm_and_si128(isDigit, digit),
                                       _mm_and_si128(isLetter, _mm_add_epi8(letter, _mm_set1_epi8(10)))));
  const __m128i bytes = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(nibbles, _mm_set1_epi16(0xFF)), 4),
                                     _mm_srli_epi16(nibbles, 8));
  sums = _mm_add_epi64(sums, _mm_sad_epu8(bytes, _mm_setzero_si128()));
}

bool SumDigitPairs(const char* digits, std::size_t size, unsigned& sum) {
  if (size < 16) return SumDigitPairsOneByOne(digits, size, sum);
  // A last group shorter than sixteen is loaded so that it ends with the
  // digits, and the ones summed already are masked off.
  alignas(16) static constexpr unsigned char kLastDigits[32] = {
      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const __m128i all = _mm_set1_epi8(-1);
  __m128i sums = _mm_setzero_si128();
  __m128i bad = _mm_setzero_si128();
  std::size_t at = 0;
  for (; at + 16 <= size; at += 16) {
    AddDigitGroup(_mm_loadu_si128(reinterpret_cast<const __m128i*>(digits + at)), all, sums, bad);
  }
  if (at < size) {
    const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLastDigits + (size - at)));
    AddDigitGroup(_mm_loadu_si128(reinterpret_cast<const __m128i*>(digits + size - 16)), keep, sums,
                  bad);
  }
  sum += static_cast<unsigned>(_mm_cvtsi128_si32(sums) +
                               _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
  return _mm_movemask_epi8(bad) == 0;
}

#else

bool SumDigitPairs(const char* digits, std::size_t size, unsigned& sum) {
  return SumDigitPairsOneByOne(digits, size, sum);
}

#endif

RecordFault CutShort() { return {"record ends before its checksum"}; }

RecordFault NotTwoDigits(const char* field, std::string_view text) {
  return {std::string(field) + ' ' + Quoted(text) + " is not two hexadecimal digits"};
}

}  // namespace

std::string HexByteText(unsigned value) {
  char field[2];
  FormatNumber(static_cast<std::uint16_t>(value & 0xFF), 16, field, 2);
  if (field[0] == ' ') field[0] = '0';
  return {field, sizeof field};
}

std::uint32_t AddressRecordValue(std::string_view line, const HexRecord& record) {
  std::uint32_t value = 0;
  for (unsigned i = 0; i < record.byteCount; ++i) value = value << 8 | HexPairValue(line, 9 + 2 * i);
  return value;
}

std::optional<RecordFault> LocateHexRecord(std::string_view line, HexRecord& record) {
  // Cheapest first: the header's length, then its fields, then the length
  // that the byte count calls for.
  if (line.size() < 3) return CutShort();
  if (!IsHexPair(line, 1)) return NotTwoDigits("byte count", line.substr(1, 2));
  if (line.size() < 9) return CutShort();
  if (!IsHexPair(line, 7)) return NotTwoDigits("record type", line.substr(7, 2));

  record.byteCount = HexPairValue(line, 1);
  record.type = HexPairValue(line, 7);
  if (record.type > kLinearStartRecord) {
    return RecordFault{"unknown record type " + HexByteText(record.type)};
  }
  if (const auto fault = CheckAddressRecordLength(record)) return fault;
  if (record.type == kDataRecord && record.byteCount > kMaxS1DataBytes) {
    return RecordFault{"data record of " + std::to_string(record.byteCount) +
                       " bytes does not fit an S1 record (" + std::to_string(kMaxS1DataBytes) +
                       " at most)"};
  }
  if (line.size() < record.Length()) return CutShort();
  if (!IsHexPair(line, record.ChecksumAt())) {
    return NotTwoDigits("checksum", line.substr(record.ChecksumAt(), 2));
  }
  return std::nullopt;
}

bool AcceptHexRecord(std::string_view line, HexRecord& record, std::uint8_t& expectedChecksum) {
  static constexpr unsigned char kAddressBytes[] = {2, 4, 2, 4};  // types 02 to 05
  if (line.size() < 11) return false;
  const unsigned countHigh = Nibble(line[1]), countLow = Nibble(line[2]);
  const unsigned typeHigh = Nibble(line[7]), typeLow = Nibble(line[8]);
  if ((countHigh | countLow | typeHigh | typeLow) > 15) return false;
  record.byteCount = countHigh << 4 | countLow;
  record.type = typeHigh << 4 | typeLow;
  if (record.type > kLinearStartRecord) return false;
  if (record.type == kDataRecord ? record.byteCount > kMaxS1DataBytes
                                 : record.type != kEndRecord &&
                                       record.byteCount != kAddressBytes[record.type - 2]) {
    return false;
  }
  if (line.size() < record.Length()) return false;
  // Every digit from the count to the checksum, summed as bytes: the
  // checksum itself included, the sum of a right record is 0.
  unsigned sum = 0;
  if (!SumDigitPairs(line.data() + 1, record.Length() - 1, sum)) return false;
  expectedChecksum = static_cast<std::uint8_t>(HexPairValue(line, record.ChecksumAt()) - sum);
  return true;
}

bool PlaceCheckedRecord(std::string_view line, HexRecord& record) {
  constexpr std::size_t kShortestRecord = 11;  // ":LLAAAATTCC"
  if (line.size() < kShortestRecord) return false;
  record.byteCount = HexPairValue(line, 1);
  record.type = HexPairValue(line, 7);
  return record.type <= kLinearStartRecord && line.size() >= record.Length();
}

std::optional<RecordFault> VerifyHexDigits(std::string_view line, const HexRecord& record,
                                           std::uint8_t& expectedChecksum) {
  // The Intel checksum makes the sum of every byte from the count to the
  // checksum itself 0 modulo 256. The pairs from the address to the last data
  // byte are summed in one pass; only when a non-digit is among them are the
  // fields looked at one by one.
  const std::size_t end = record.ChecksumAt();
  unsigned sum = record.byteCount;
  if (!SumDigitPairs(line.data() + 3, end - 3, sum)) [[unlikely]] {
    for (std::size_t at = 3; at < 7; ++at) {
      if (Nibble(line[at]) == kNotHex) {
        return RecordFault{"address " + Quoted(line.substr(3, 4)) +
                           " is not four hexadecimal digits"};
      }
    }
    for (std::size_t at = 9; at < end; at += 2) {
      if (!IsHexPair(line, at)) {
        return RecordFault{"data byte " + std::to_string((at - 9) / 2 + 1) + ' ' +
                           Quoted(line.substr(at, 2)) + " is not two hexadecimal digits"};
      }
    }
  }
  expectedChecksum = static_cast<std::uint8_t>(-sum);
  return std::nullopt;
}

}  // namespace ostrel

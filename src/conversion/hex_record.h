// One Intel HEX record, found by its own fields. Counting from its colon:
// the byte count LL at 1 and 2, the address at 3 to 6, the type at 7 and 8,
// 2 x LL data digits, the checksum, then anything up to the line end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "interfaces/error.h"

#include "scans/hex_digits.h"
#include "text/line_end.h"

namespace ostrel {

inline constexpr unsigned kDataRecord = 0x00;
inline constexpr unsigned kEndRecord = 0x01;
inline constexpr unsigned kSegmentBaseRecord = 0x02;  // base = value x 16
inline constexpr unsigned kSegmentStartRecord = 0x03;  // start = CS x 16 + IP
inline constexpr unsigned kLinearBaseRecord = 0x04;   // the upper 16 address bits
inline constexpr unsigned kLinearStartRecord = 0x05;  // start = 32 bits

struct HexRecord {
  unsigned byteCount = 0;  // LL: the number of data bytes
  unsigned type = 0;       // kDataRecord to kLinearStartRecord
  std::uint8_t expectedChecksum = 0;  // which the record may not carry

  // Characters from the colon to the end of the checksum.
  std::size_t Length() const { return 11 + 2 * std::size_t{byteCount}; }
  std::size_t ChecksumAt() const { return 9 + 2 * std::size_t{byteCount}; }
};

// The bytes of an address record's value: a base (types 02 and 04) has 2,
// a start (types 03 and 05) 4.
inline unsigned AddressRecordBytes(unsigned type) { return type % 2 == 0 ? 2 : 4; }

// The record's load address, from digits checked already.
inline std::uint16_t RecordAddress(std::string_view line) {
  return static_cast<std::uint16_t>(HexPairValue(line, 3) << 8 | HexPairValue(line, 5));
}

// The data bytes of an address record (2 or 4 of them) as one big-endian
// number, from digits checked already.
std::uint32_t AddressRecordValue(std::string_view line, const HexRecord& record);

// The record from its colon to the end of `line`, which may hold blanks
// after its checksum, read field by field, or the fault that refuses it.
// It reads nothing outside `line`, whatever it holds.
Result<HexRecord> ReadHexRecord(std::string_view line);

// A record line that AcceptRecordLine took, and the shape it expects of
// the next: mostly as long, with the same count digits and line end. The
// first is expected to be an empty record's.
struct RecordLine {
  HexRecord record;
  std::uint8_t sum = 0;   // of the record's bytes: 0 when its checksum is right
  std::size_t next = 0;   // where the next line starts
  char head[3] = {':', '0', '0'};  // the colon and the count digits as they stand
  char lineEnd[2] = {kCarriageReturn, kLineFeed};  // or LF and the next line's colon
  std::size_t length = 11;  // of the record, from its colon
  std::size_t lineLength = 13;
};

// ReadHexRecord's fast path, for a line at `start` of `text` that holds
// its record alone and ends at a CR or LF: true with the record and the
// sum of its bytes in `line`; false leaves the line to ReadHexRecord. A
// line of the shape the one before had is known by two comparisons, so
// that the next line's start waits for no load.
template <bool (*Sum)(const char*, std::size_t, unsigned&) = SumDigitPairs>
[[gnu::always_inline]] inline bool AcceptRecordLine(std::string_view text, std::size_t start,
                                                    RecordLine& line) {
  const char* const at = text.data() + start;
  if (text.size() - start < line.length + 2 || std::memcmp(at, line.head, 3) != 0 ||
      std::memcmp(at + line.length, line.lineEnd, 2) != 0) [[unlikely]] {
    if (at[0] != ':' || text.size() - start < 12) return false;
    const unsigned countHigh = Nibble(at[1]), countLow = Nibble(at[2]);
    if ((countHigh | countLow) > 15) return false;
    const std::size_t end = start + 11 + 2 * (countHigh << 4 | countLow);
    if (end >= text.size() || !IsLineEnd(text[end])) return false;
    line.record.byteCount = countHigh << 4 | countLow;
    line.length = end - start;
    line.lineLength = AfterLineEnd(text, end) - start;
    std::memcpy(line.head, at, 3);
    // After a lone CR, as after an LF, the next line starts one byte on.
    std::memcpy(line.lineEnd, line.lineLength == line.length + 2 ? "\r\n" : "\n:", 2);
  }
  line.next = start + line.lineLength;
  unsigned total = 0;
  // Mostly 16 data bytes: a length known here leaves the sum no loop.
  if (!(line.length == 43 ? Sum(at + 1, 42, total) : Sum(at + 1, line.length - 1, total))) {
    return false;
  }
  line.sum = static_cast<std::uint8_t>(total);
  // Mostly a data record, known without looking its digits up.
  line.record.type =
      std::memcmp(at + 7, "00", 2) == 0 ? kDataRecord : HexPairValue(text, start + 7);
  // A data record of any length: whether it fits the S-record the run
  // writes is known only once the width is.
  return line.record.type <= kEndRecord ||
         (line.record.type <= kLinearStartRecord &&
          line.record.byteCount == AddressRecordBytes(line.record.type));
}

// The Sum of AcceptRecordLine for text the check accepted.
inline bool DigitsChecked(const char*, std::size_t, unsigned& total) {
  total = 0;
  return true;
}

// Each byte value's two digits: computed digits are upper case.
inline constexpr std::array<std::array<char, 2>, 256> kByteDigits = [] {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::array<std::array<char, 2>, 256> table{};
  for (unsigned value = 0; value < 256; ++value) {
    table[value] = {kDigits[value >> 4], kDigits[value & 15]};
  }
  return table;
}();

// A byte as two upper-case hexadecimal digits, for messages.
inline std::string HexByteText(unsigned value) { return {kByteDigits[value & 0xFF].data(), 2}; }

// The most characters of a line that a message quotes.
inline constexpr std::size_t kMostQuoted = 40;

// At most the first kMostQuoted characters of a text, in quotes, control
// characters shown as their codes, then for a longer text an ellipsis
// that says it goes on. A character of several bytes in UTF-8 is not cut.
std::string QuotedStart(std::string_view text);

}  // namespace ostrel

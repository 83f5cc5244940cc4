// The S-records of the output: each made whole from its fields, or
// rewritten from a data record that it keeps the digits of. Besides the
// converted records, the options add the S0 header before them, the S5 or
// S6 record that counts the data records, and the end record after a text
// that has none.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "conversion/address_space.h"
#include "conversion/hex_record.h"
#include "conversion/record_rewriting.h"
#include "scans/byte_search.h"

namespace ostrel {

// The longest S-record: type, count, 255 bytes that it counts.
inline constexpr std::size_t kLongestSRecord = 2 + 2 + 2 * 255;

// How much longer an S-record is than the data record it rewrites, at most.
inline constexpr std::size_t kHeadGrowth = 3;

// Where an S-record's data digits start: after its type, count and address.
inline constexpr std::size_t DataDigitsAt(unsigned addressBytes) {
  return 4 + 2 * std::size_t{addressBytes};
}

// Fills in the S-record of type `type` ('0' to '9') at `record` around its
// data digits, which stand at DataDigitsAt already, `dataBytes` bytes that
// sum to `dataSum`: the count, `address` in `addressBytes` bytes, and the
// checksum. No line end. Returns its length.
inline std::size_t CompleteSRecord(char* record, char type, std::uint32_t address,
                                   unsigned addressBytes, unsigned dataBytes, unsigned dataSum) {
  const unsigned count = addressBytes + dataBytes + 1;
  record[0] = 'S';
  record[1] = type;
  std::memcpy(record + 2, kByteDigits[count].data(), 2);
  unsigned sum = count + dataSum;
  for (unsigned i = 0; i < addressBytes; ++i) {
    const unsigned byte = (address >> (8 * (addressBytes - 1 - i))) & 0xFF;
    std::memcpy(record + 4 + 2 * i, kByteDigits[byte].data(), 2);
    sum += byte;
  }
  const std::size_t checksumAt = DataDigitsAt(addressBytes) + 2 * std::size_t{dataBytes};
  std::memcpy(record + checksumAt, kByteDigits[~sum & 0xFF].data(), 2);
  return checksumAt + 2;
}

// The S-record holding the bytes of `data`, at most 255 - addressBytes - 1.
std::string SRecord(char type, std::uint32_t address, unsigned addressBytes,
                    std::string_view data);

// The most data records an S6 record counts, in its three bytes.
inline constexpr std::size_t kMostCountedRecords = 0xFFFFFF;

// The S5 or S6 record counting `count` records.
std::string CountRecord(std::uint32_t count);

// The end record of the form's width, S9, S8 or S7, with its start address.
std::string EndRecord(const OutputForm& form);

std::string_view LineEndText(LineEnds lineEnds);

// The S0 record with `text` as its data, cut to kMostHeaderChars, at the
// address 0000 in every width, and its line end.
std::string HeaderLine(std::string_view text, LineEnds lineEnds);

// The lines, if any, that end an output whose text has no end record: the
// count record when `form` wants one, the end record when it adds one, and
// first a line end unless `lineEnded` (the output so far is empty or ends one).
std::string ClosingLines(const OutputForm& form, LineEnds lineEnds, bool lineEnded);

// Rewrites data records under the base set last. The count and the
// checksum are derived from the record's own, so that a wrong checksum
// stays wrong; every other digit moves as it stands. Under a base whose low
// 16 bits are 0, which every type 04 base is, the records' heads differ
// only in their count and their own address digits, and are made once.
class DataRecordWriter {
 public:
  explicit DataRecordWriter(AddressWidth width) : width_(width) { SetBase(0); }

  void SetBase(std::uint32_t base);

  // Writes the S-record of the data record at `record`, from its colon, at
  // `out`, which has room for the record's length and kHeadGrowth more.
  // Returns its length.
  std::size_t Write(const char* record, unsigned byteCount, char* out) const;

  // Write for a record whose line end is not known yet: 0, with `out` left
  // to be written over, when a CR or LF ends its line early (or another
  // byte below 0x0E stands in it), when it holds fewer than 16 characters
  // after its colon, or when its base shares no head. Inline: it runs for
  // every record.
  [[gnu::always_inline]] std::size_t WriteWhole(const char* record, unsigned byteCount,
                                                char* out) const {
    if (!sharedHead_ || byteCount < 3) return 0;
    if (!CopyWithoutLineEnd(record + 1, 10 + 2 * std::size_t{byteCount}, MovedTo(out))) return 0;
    // The record's own address digits stand, lower case included.
    return PutFields(head_, record + 3, record, byteCount, out);
  }

 private:
  // The S-record of no data at an address, and what turns the Intel
  // checksum of a record placed there into its S-record checksum.
  struct Head {
    std::array<char, 16> chars{};
    unsigned checksumDelta = 0;
  };
  // For the record at `record`; without one, for any record under the base
  // `address` shares.
  Head HeadAt(std::uint32_t address, const char* record = nullptr) const;

  // Where the record from its count on is moved to, so that its data digits
  // are where they go; the head is then written over what comes before them.
  char* MovedTo(char* out) const { return out + ownAddressAt_ - 4; }

  [[gnu::always_inline]] std::size_t PutFields(const Head& head, const char* addressDigits,
                                               const char* record, unsigned byteCount,
                                               char* out) const {
    const std::size_t size = 11 + 2 * std::size_t{byteCount};
    std::memcpy(out, head.chars.data(), 8);
    std::memcpy(out + 2, kByteDigits[(byteCount + countAdded_) & 0xFF].data(), 2);
    std::memcpy(out + ownAddressAt_, addressDigits, 4);
    const std::size_t checksumAt = ownAddressAt_ + size - 7;
    const unsigned checksum = Nibble(record[size - 2]) << 4 | Nibble(record[size - 1]);
    std::memcpy(out + checksumAt, kByteDigits[(checksum + head.checksumDelta) & 0xFF].data(), 2);
    return checksumAt + 2;
  }

  AddressWidth width_;
  std::uint32_t base_ = 0;
  bool sharedHead_ = true;
  Head head_;
  std::size_t ownAddressAt_ = 0;  // where the record's own four digits go
  unsigned countAdded_ = 0;       // the address bytes and the checksum
};

}  // namespace ostrel

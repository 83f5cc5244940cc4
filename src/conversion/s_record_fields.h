// The fields of the S-records that the rewriting writes: a data record's
// head, rewritten from the Intel HEX head with the bounded-text operations,
// its derived checksum, and the end record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "conversion/address_space.h"
#include "conversion/hex_record.h"
#include "scans/byte_search.h"
#include "text/line_end.h"

namespace ostrel {

// Each byte value's two upper-case digits, for the fields filled in record
// by record.
inline constexpr std::array<std::array<char, 2>, 256> kByteDigits = [] {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::array<std::array<char, 2>, 256> table{};
  for (unsigned value = 0; value < 256; ++value) table[value] = {kDigits[value >> 4], kDigits[value & 15]};
  return table;
}();

// ":LLAAAATT"
inline constexpr std::size_t kHexHeadLength = 9;
// "S3NNXXXXAAAA", the longest S-record head, and a terminator.
inline constexpr std::size_t kSHeadCapacity = 13;
// An S-record head is at most this much longer than the Intel HEX head.
inline constexpr std::size_t kHeadGrowth = kSHeadCapacity - 1 - kHexHeadLength;

struct DataHead {
  AddressWidth width;
  std::uint32_t address;     // where the record's first byte goes
  std::uint16_t ownAddress;  // the address the record carries
};

// Turns a data record's head without its colon, "LLAAAATT", held as a bounded
// text of capacity kSHeadCapacity, into the head of an S-record. The data
// digits that follow move unchanged, so they never need to enter it. Returns
// the head's length.
std::size_t RewriteDataHead(std::span<char> head, const DataHead& form);

// Replaces the Intel checksum at `at` by the S-record one. It is derived from
// the old one and the address bytes alone, so a wrong checksum stays wrong.
void AdjustChecksum(std::span<char> text, std::size_t at, const DataHead& form);

// Writes the S-record of each data record, under the base set last. Under
// a base whose low 16 bits are 0, which every type 04 base is, the heads of
// all records differ only in their count and their own address digits, and
// every checksum moves by the same amount: the head is made once per base
// with RewriteDataHead, and each record only fills it in. Under any other
// base each record's head goes through RewriteDataHead and AdjustChecksum.
class DataRecordWriter {
 public:
  explicit DataRecordWriter(AddressWidth width) : width_(width) { SetBase(0); }

  void SetBase(std::uint32_t base);

  // `record` runs from its colon to the end of its checksum and was checked
  // already. Writes its S-record at `out`, which has room for
  // record.size() + kHeadGrowth + 1 characters, and returns its length.
  std::size_t Write(std::string_view record, char* out) const;

  // Write for a data record, from its colon, whose line end is not known
  // yet: false, with `out` left to be written over, when a CR or LF ends
  // its line early, when it holds fewer than 16 characters after its colon,
  // or when its head is not shared. Inline: it runs for every record.
  bool WriteWhole(const char* record, unsigned byteCount, char* out, std::size_t& written) const {
    const std::size_t size = 11 + 2 * std::size_t{byteCount};
    if (!sharedHead_ || size < 17) return false;
    // The record from its count on lands so that its data digits are where
    // they go; the head is written over what comes before them.
    if (!CopyWithoutLineEnd(record + 1, size - 1, out + ownAddressAt_ - 4)) return false;
    std::memcpy(out, head_.data(), 8);
    std::memcpy(out + 2, kByteDigits[(byteCount + countAdded_) & 0xFF].data(), 2);
    std::memcpy(out + ownAddressAt_, record + 3, 4);
    const std::size_t checksumAt = ownAddressAt_ + size - 7;
    const unsigned checksum = Nibble(record[size - 2]) << 4 | Nibble(record[size - 1]);
    std::memcpy(out + checksumAt, kByteDigits[(checksum + checksumDelta_) & 0xFF].data(), 2);
    written = checksumAt + 2;
    return true;
  }

 private:
  AddressWidth width_;
  std::uint32_t base_ = 0;
  bool sharedHead_ = true;
  std::array<char, kSHeadCapacity> head_{};  // "S3", the count, the upper digits
  std::size_t ownAddressAt_ = 0;             // where the record's own digits go
  unsigned checksumDelta_ = 0;
  unsigned countAdded_ = 0;
};

// The longest S-record: type, count, 255 bytes that it counts.
inline constexpr std::size_t kLongestSRecord = 2 + 2 + 2 * 255;

// Writes a whole S-record of type `type` ('0' to '9') at `out`, which has
// room for 4 + 2 * (addressBytes + data.size() + 1) characters, at most
// kLongestSRecord: the count, `address` in `addressBytes` bytes, the data
// and the checksum, computed, every digit upper case. No line end. Returns
// its length. At most 255 - addressBytes - 1 data bytes.
std::size_t FormatSRecord(char type, std::uint32_t address, unsigned addressBytes,
                          std::span<const std::uint8_t> data, char* out);

// "S9030000FC" and its wider kin, S8 and S7, with the start address.
struct EndRecordText {
  std::array<char, 14> chars{};
  std::size_t length = 0;
  std::size_t size() const { return length; }
};
EndRecordText MakeEndRecord(const OutputForm& form);

// The end record, held as a bounded text with room for `end`, becomes `end`.
std::size_t RewriteEndRecord(std::span<char> record, const EndRecordText& end);

}  // namespace ostrel

// Where the bytes of the data records go. Type 02 and 04 records set a base
// for the data records that follow them; the output writes every address in
// one width, the narrowest that holds the whole file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "conversion/hex_record.h"

namespace ostrel {

// S1, S2 and S3 records carry 2, 3 and 4 address bytes; S9, S8 and S7 end them.
enum class AddressWidth : unsigned { kS1 = 2, kS2 = 3, kS3 = 4 };

constexpr unsigned AddressBytes(AddressWidth width) { return static_cast<unsigned>(width); }

// The type digit of a width's data records, '1' to '3', or of its end
// record, '9' to '7'.
inline char RecordType(AddressWidth width, bool end = false) {
  const unsigned bytes = AddressBytes(width);
  return static_cast<char>(end ? '9' + 2 - bytes : '0' + bytes - 1);
}

// The narrowest width that holds `highest`.
inline AddressWidth WidthFor(std::uint32_t highest) {
  if (highest <= 0xFFFF) return AddressWidth::kS1;
  return highest <= 0xFFFFFF ? AddressWidth::kS2 : AddressWidth::kS3;
}

// A record's count, LL plus the address bytes and the checksum, is two digits.
constexpr std::size_t MaxDataBytes(AddressWidth width) { return 254 - AddressBytes(width); }

// The highest address a record of `width` holds.
inline std::uint32_t HighestAddress(AddressWidth width) {
  return static_cast<std::uint32_t>((std::uint64_t{1} << (8 * AddressBytes(width))) - 1);
}

// What the rewriting must know of the whole file before it writes the first record.
struct OutputForm {
  AddressWidth width = AddressWidth::kS1;
  std::uint32_t start = 0;  // the start address; 0 when the file gives none
  // Added to every data address, modulo 2^32: the check saw to it that no
  // address leaves the address space, so that a negative offset is its
  // complement.
  std::uint32_t offset = 0;
  // An S5 or S6 record counting this many data records goes before the
  // end record, or after the text when it has none.
  std::optional<std::uint32_t> count;
  bool hasEndRecord = false;  // the text has an end record (type 01)
  bool addEndRecord = false;  // it has none, and one goes after it
  // --records-only: the lines that pass through are left out.
  bool recordsOnly = false;
};

// The base in force as the records are read in order.
class AddressBase {
 public:
  // Takes the value of a type 02 or 04 record; each replaces the one before.
  void Set(unsigned type, std::uint32_t value) {
    segmented_ = type == kSegmentBaseRecord;
    base_ = segmented_ ? value << 4 : value << 16;
  }
  std::uint32_t Base() const { return base_; }

  bool Segmented() const { return segmented_; }

  // Whether a data record fits under the base, the address of its last
  // byte (its first when it has none) into `last`. Looked at for every
  // data record, so it stays inline.
  bool Places(std::uint16_t address, unsigned byteCount, std::uint32_t& last) const {
    const std::uint32_t span = byteCount == 0 ? 0 : byteCount - 1;
    const std::uint64_t end = std::uint64_t{base_} + address + span;
    last = static_cast<std::uint32_t>(end);
    return !(segmented_ && address + span > 0xFFFF) && end <= 0xFFFFFFFF;
  }

 private:
  std::uint32_t base_ = 0;
  bool segmented_ = false;
};

// The start address that a type 03 or 05 record gives.
inline std::uint32_t StartAddress(unsigned type, std::uint32_t value) {
  if (type == kLinearStartRecord) return value;
  return (value >> 16) * 16 + (value & 0xFFFF);  // CS x 16 + IP
}

}  // namespace ostrel

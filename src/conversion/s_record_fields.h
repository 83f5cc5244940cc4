// The fields of the S-records that the rewriting writes: a data record's
// head, rewritten from the Intel HEX head with the bounded-text operations,
// its derived checksum, and the end record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "conversion/address_space.h"

namespace ostrel {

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

// The check pass over a whole text in shares: the shares are surveyed side
// by side, and the checker takes them in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "conversion/address_space.h"
#include "conversion/record_rewriting.h"
#include "interfaces/error.h"
#include "interfaces/part_runner.h"

namespace ostrel {

// A share of lines that are all data records (type 00) and base records
// (types 02 and 04), each alone on its line with the checksum it calls for,
// short enough for every width and in address order, none running past its
// 64 KiB window. The base before the share is not known when it is
// surveyed, so the data records before its first base record are measured
// by their offsets, and those after it by their addresses.
struct PlainDataRun {
  std::size_t lines = 0;
  std::size_t dataRecords = 0;
  // The data records before the first base record, if any.
  bool dataUnderBaseBefore = false;
  std::uint16_t firstOffset = 0;  // of the first of them
  // Past the last one's data: its offset plus its byte count, or plus 1
  // when it has none. At most 0x10000.
  std::uint32_t offsetsEnd = 0;
  // The last base record's base, and the data records after the first.
  std::optional<AddressBase> lastBase;
  bool dataUnderOwnBases = false;
  std::uint64_t firstAddress = 0;  // of the first of them
  std::uint64_t addressesEnd = 0;  // past the last one's data, as above
};

// Cuts the lines of `text` from where `checker` stands into shares of
// about `shareSize` bytes and hands them to `checker` in order. With
// helpers, `parts` survey them side by side first, and a plain share is
// taken whole; any other is examined line by line, its warnings going to
// `warn` as they are found. A few shares are surveyed at a time, so that a
// text refused early is not surveyed to its end.
//
// `text` holds a file's bytes as they stand. Returns where its text ends:
// at its first 0x1A, or after the share that holds its first 0x00 or 0x1E
// (the check refuses the text at that line or before it, so nothing after
// it need be looked at, and a file of zeros is not read on), or at its
// end. What follows the last share taken is left to the caller's look at
// the complete text, up to that end.
std::size_t CheckInShares(std::string_view text, RecordChecker& checker, PartRunner& parts,
                          std::size_t shareSize, const std::function<void(const Warning&)>& warn);

}  // namespace ostrel

// The look at a share of the text that can be taken apart from the rest:
// most of a large file is data records in address order, each right and
// alone on its line, and such a stretch needs nothing from the lines before
// it to be found right. Shares of the text are surveyed side by side, and
// the check pass takes each plain one whole, in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "conversion/address_space.h"

namespace ostrel {

// A stretch of lines that are all data records (type 00) and base records
// (types 02 and 04), standing alone on their lines with the checksums they
// call for, the data records short enough for every width and in address
// order: each starts at or past the end of the one before, and none runs
// past its 64 KiB window. The base in force before the stretch is not known
// when it is surveyed, so the data records before its first base record are
// measured inside their window, and those after it at their addresses.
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

// `lines` are whole lines, each ended by CR LF, CR or LF. Nothing when any of them
// is something else, or when there are none: the check pass then looks at
// them one by one.
std::optional<PlainDataRun> SurveyPlainDataRun(std::string_view lines);

}  // namespace ostrel

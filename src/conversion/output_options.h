// The options given on the command line before the answers, and the
// limits of their values; the defaults write the program's own form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "conversion/address_space.h"

namespace ostrel {

// The most data bytes a re-laid record holds, which every width takes.
inline constexpr unsigned kMostRecordBytes = MaxDataBytes(AddressWidth::kS3);

// A header holds at most this many characters.
inline constexpr std::size_t kMostHeaderChars = 60;

struct OutputOptions {
  // --s1, --s2, --s3: every data record, and the end record, of this width;
  // without it the narrowest that holds the whole file.
  std::optional<AddressWidth> width;
  // --record-bytes=N: the data written again in records of at most N bytes,
  // each ending before the next multiple of N; 0 keeps the input's records.
  unsigned recordBytes = 0;
  // --header[=TEXT]: an S0 record first, holding `headerText`, or the
  // output's name as the dialogue shows it when that is empty.
  bool header = false;
  std::string headerText;
  // --count: an S5 (or S6) record with the number of data records written.
  bool count = false;
  // --offset=N: added to every data address and to the input's start.
  std::int64_t offset = 0;
  // --start=ADDR: the start address of the end record, whatever the input gives.
  std::optional<std::uint32_t> start;
  // --lf: LF line ends in place of CR LF.
  bool lfLineEnds = false;
  // --records-only: every line that is not a record left out, blank lines
  // and what follows the end record included.
  bool recordsOnly = false;
  // false with --no-end-mark: no 0x1A after the text.
  bool endMark = true;
};

}  // namespace ostrel

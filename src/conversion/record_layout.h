// The image that a checked Intel HEX text loads, written again as S-records
// of a chosen length: each address once, with the last value the text gives
// it, in ascending address order. A record ends at a gap in the addresses
// or before the next multiple of the length of its output address, so
// contiguous data gives full records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "conversion/address_space.h"
#include "conversion/record_rewriting.h"

namespace ostrel {

class RecordLayout {
 public:
  // Finds what `text`, which the check accepted, loads up to its first type
  // 01 record. Records in address order, as most files hold them, need no
  // memory and are cut into shares of about `shareSize` characters or more
  // to be written side by side; otherwise each data record's place is kept,
  // 16 bytes a record, never a byte per address, and sorted into one share.
  RecordLayout(std::string_view text, unsigned recordBytes, std::int64_t offset,
               std::size_t shareSize = SIZE_MAX);

  // The number of data records the shares hold.
  std::uint64_t RecordCount() const { return recordCount_; }

  // Where the lines of records end: at the end record's line, which with
  // the text after it the layout leaves alone, or at the text's end.
  std::size_t DataEnd() const { return dataEnd_; }

  // The shares, at least one, whose texts in order are the data records:
  // in `width`, each digit upper case, each line ended by `lineEnds`.
  // WriteShare stops once the sink stops.
  std::size_t Shares() const { return shares_.size(); }
  void WriteShare(std::size_t share, TextSink& sink, AddressWidth width, LineEnds lineEnds) const;

 private:
  // Bytes of the image, `length` of them from `address` (before the
  // offset), whose digits stand in the text from `digitsAt`.
  struct DataBytes {
    std::uint32_t address;
    std::uint32_t length;
    std::size_t digitsAt;
  };

  // Calls visit(bytes) for the bytes of the image in a share, in
  // ascending address order, none overlapping another.
  template <typename Visit>
  void ForEachDataBytes(std::size_t share, Visit&& visit) const;

  std::uint64_t OutputAddress(std::uint32_t address) const {
    return static_cast<std::uint64_t>(address + offset_);
  }

  // Where a share's walk over the text starts: a data record's colon that
  // starts a record of the output, and the base in force there.
  struct Share {
    std::size_t at = 0;
    AddressBase base;
  };

  std::string_view text_;
  unsigned recordBytes_;
  std::int64_t offset_;
  std::size_t dataEnd_ = 0;
  std::uint64_t recordCount_ = 0;
  std::vector<Share> shares_{Share{}};
  // Out of address order only: each data record's bytes, sorted by address
  // and then by their place in the text.
  std::vector<DataBytes> sorted_;
};

}  // namespace ostrel

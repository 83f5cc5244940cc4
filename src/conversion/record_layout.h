// The image that a checked Intel HEX text loads, written again as S-records
// of a chosen length: each address once, with the last value the text gives
// it, in ascending address order. A record ends at a gap in the addresses
// or before the next multiple of the length of its output address, so
// contiguous data gives full records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "conversion/address_space.h"
#include "conversion/record_rewriting.h"
#include "interfaces/part_runner.h"

namespace ostrel {

class RecordLayout {
 public:
  // Finds what `text`, which the check accepted, loads up to its first type
  // 01 record, and plans its records. Records in address order, which most
  // files hold, are planned by one look at their heads and need no memory;
  // otherwise each data record's place is kept and sorted, 16 bytes a
  // record, never a byte per address. The records are cut into shares of
  // about `shareSize` characters of text or more, which can be written
  // side by side. With `parts` the plan is shared among its threads, in
  // stretches of the text that start at the check's `points`, each of a
  // share or more.
  RecordLayout(std::string_view text, unsigned recordBytes, std::int64_t offset,
               std::size_t shareSize = SIZE_MAX, std::span<const ResumePoint> points = {},
               PartRunner* parts = nullptr);

  // The number of data records Write writes.
  std::uint64_t RecordCount() const { return recordCount_; }

  // Where the lines of records end: the start of the end record's line, or
  // the end of the text when it has none. The rest is the end record and
  // the text after it, which the layout leaves alone.
  std::size_t DataEnd() const { return dataEnd_; }

  // Writes the data records in `width`, each digit upper case, its checksum
  // computed, each record's line ended by `lineEnds`, into `sink` in large
  // pieces. Stops once the sink stops. A new record that holds the whole of
  // an input record takes the sum of its bytes from that record's checksum:
  // under the option the check refuses a data record whose checksum is wrong.
  void Write(TextSink& sink, AddressWidth width, LineEnds lineEnds) const;

  // The shares, at least one, and Write for one of them: the shares'
  // texts in order are the text that Write writes. Each is written on its
  // own, so that threads may write them side by side.
  std::size_t Shares() const { return shares_.size(); }
  void WriteShare(std::size_t share, TextSink& sink, AddressWidth width, LineEnds lineEnds) const;

  // A stretch of the image, `length` bytes from `address` (before the
  // offset), whose digits stand in the text from `digitsAt`. Public for
  // the walk over them.
  struct Piece {
    std::uint32_t address;
    std::uint32_t length;
    std::size_t digitsAt;
  };

 private:
  struct Stretch;
  Stretch PlanStretch(std::size_t from, std::size_t to, std::uint32_t base,
                      std::size_t spacing) const;

  // Calls visit(piece) for the pieces of the image in a share, in
  // ascending address order, none overlapping another.
  template <typename Visit>
  void ForEachPiece(std::size_t share, Visit&& visit) const;

  // Where a share's walk over the text starts: a data record's colon that
  // starts a record of the output, and the base in force there. Out of
  // address order, the first of its records in records_.
  struct Share {
    std::size_t at;
    std::uint32_t base;
  };

  std::string_view text_;
  unsigned recordBytes_;
  std::int64_t offset_;
  std::size_t dataEnd_ = 0;
  std::uint64_t recordCount_ = 0;
  bool inAddressOrder_ = true;
  std::vector<Share> shares_{Share{0, 0}};
  // Out of address order only: each data record as a piece, sorted by
  // address and then by its place in the text.
  std::vector<Piece> records_;
};

}  // namespace ostrel

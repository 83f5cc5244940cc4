// Intel HEX text to Motorola S-records. Data records become S1, S2 or S3
// records, one width for the whole file; a type 01 record becomes the
// matching end record S9, S8 or S7 with the start address, and ends the
// records: the text after it passes through as it stands. Address records
// (types 02 to 05) leave no line behind; every other line passes through.
// A record's line holds the record alone, blanks and tabs around it
// dropped, and each record written ends with a line end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/address_space.h"
#include "conversion/output_options.h"
#include "interfaces/error.h"
#include "interfaces/text_piece.h"

namespace ostrel {

struct PlainDataRun;  // conversion/shared_check.h

// Receives the converted text piece by piece, in order.
class TextSink {
 public:
  virtual ~TextSink() = default;
  virtual void Write(std::string_view chars) = 0;
  // Whether the sink wants no more text, as when its stream failed.
  virtual bool Stopped() const { return false; }
  // Memory for the next kTextPieceSize characters, which Write then takes
  // where they stand, without a copy; empty when the sink lends none.
  virtual std::span<char> LendPiece() { return {}; }
};

// The output's line ends: CR LF as a disk text file stores them, or LF.
enum class LineEnds : std::uint8_t { kDisk, kLf };

// Gathers the converted text into pieces for a sink, so that the sink is
// called rarely and each record is made where it is written.
class PieceWriter {
 public:
  // `dropped`: the text that would pass through is left out (--records-only).
  PieceWriter(TextSink& sink, LineEnds lineEnds, bool dropped = false)
      : sink_(sink), lineEnds_(lineEnds), dropped_(dropped) {}

  bool Stopped() const { return stopped_; }

  // Text that passes through, whole lines with the file's line ends (CR
  // LF, a lone CR or a lone LF); each becomes the output's line end.
  void Append(std::string_view chars);

  // Room for a record's line of at most `size` characters, its line end
  // included, to be kept by CommitLine.
  std::span<char> Room(std::size_t size) {
    if (size > piece_.size() - used_) {
      Flush();
      Hold();
    }
    return {piece_.data() + used_, size};
  }
  // Keeps the record of `length` characters that was made in `room`, and
  // ends its line.
  void CommitLine(std::span<char> room, std::size_t length) {
    if (lineEnds_ == LineEnds::kDisk) room[length++] = '\r';
    room[length++] = '\n';
    used_ += length;
  }
  void Line(std::string_view record);

  void Flush();

 private:
  void Hold();

  TextSink& sink_;
  const LineEnds lineEnds_;
  const bool dropped_;
  std::span<char> piece_;  // empty until text comes, and after each Flush
  std::unique_ptr<char[]> own_;
  std::size_t used_ = 0;
  bool stopped_ = false;
};

// What the rewriting carries from line to line: where it may start afresh
// at a line, and how.
struct RewriteState {
  AddressBase base;       // the base in force
  bool afterEnd = false;  // past the end record: the text passes through
};
struct ResumePoint {
  std::size_t at = 0;  // a line's start
  RewriteState state;
};

struct RecordsChecked {
  std::optional<Error> fault;
  OutputForm form;  // what the rewriting needs; only without a fault
};

// The check pass, a piece at a time: the text may be looked at while it is
// still coming in. Each call looks at the lines that it has not looked at
// yet and that end inside `text`, and with `complete` at the last line too,
// ended or not. Every call's text starts with the one before's, and may
// stand elsewhere in memory. Nothing is looked at after the first fault.
class RecordChecker {
 public:
  // `options` add their own refusals: an address that a forced width or
  // the offset puts out of reach, a count too large for its record.
  explicit RecordChecker(const OutputOptions& options = {});
  ~RecordChecker();

  void Examine(std::string_view text, bool complete,
               const std::function<void(const Warning&)>& warn);

  // Takes a run that the survey found plain, the text [from, to), as
  // Examine would. False, taking nothing, when the run is not the next text
  // to look at, or does not follow the data before it in order.
  bool TakePlainRun(const PlainDataRun& run, std::size_t from, std::size_t to);

  // The text ended at a 0x1A with `bytesAfter` bytes after it, unknown when
  // empty, which the complete look warns of before the end record.
  void NoteEndMarkStop(std::optional<std::uint64_t> bytesAfter);

  bool Faulted() const;
  // The first 0x00, 0x1A or 0x1E on a line that a look at text still
  // coming in left to the complete look; npos while none.
  std::size_t StopByteAt() const;
  // Where the next line to look at starts.
  std::size_t LookedAt() const;

  // Lines from which the rewriting may start, in order, the text's start
  // first; lines past the text's end may be among them.
  const std::vector<ResumePoint>& ResumePoints() const;

  // The verdict on the lines looked at.
  RecordsChecked Result() const;

 private:
  struct Look;  // the state and the steps, in record_check.cpp
  std::unique_ptr<Look> look_;
};

// Converts `text`, which the check accepted, into `sink` in the form it
// chose; on any other text it stays inside its buffers, and a line too
// short for the record its count claims passes through unchanged. The
// form's count record goes right before the end record's line. From a
// ResumePoint with its state, a part converts as the whole text does there.
void RewriteRecords(std::string_view text, TextSink& sink, const OutputForm& form = {},
                    LineEnds lineEnds = LineEnds::kLf, const RewriteState& from = {});

}  // namespace ostrel

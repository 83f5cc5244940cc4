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
#include "conversion/data_coverage.h"
#include "conversion/output_options.h"
#include "conversion/record_survey.h"
#include "interfaces/error.h"
#include "interfaces/text_piece.h"

namespace ostrel {

struct Line;  // conversion/text_lines.h

// Receives the converted text piece by piece, in order.
class TextSink {
 public:
  virtual ~TextSink() = default;
  virtual void Write(std::string_view chars) = 0;
  // Whether the sink wants no more text, as when its stream failed.
  virtual bool Stopped() const { return false; }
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
  explicit RecordChecker(const OutputOptions& options = {}) : options_(options) {}

  void Examine(std::string_view text, bool complete,
               const std::function<void(const Warning&)>& warn);

  // Takes a run that SurveyPlainDataRun found plain, the text [from, to),
  // as Examine would take its lines, which it spares. False, taking
  // nothing, when the run is not the next text to look at, or when its
  // records do not follow the data before them in order: Examine must then
  // look at it.
  bool TakePlainRun(const PlainDataRun& run, std::size_t from, std::size_t to);

  // The text ended at an end mark (0x1A) with `bytesAfter` bytes after it
  // in the file, not known when empty: before the end record, the look at
  // the complete text warns of it.
  void NoteEndMarkStop(std::optional<std::uint64_t> bytesAfter) { endMarkStop_ = bytesAfter; }

  bool Faulted() const { return fault_.has_value(); }
  // Where the next line to look at starts.
  std::size_t LookedAt() const { return state_.next; }

  // Lines from which the rewriting may start with what it needs to know,
  // in order, the text's start first: one where each Examine or
  // TakePlainRun stopped. Lines past the text's end may be among them.
  const std::vector<ResumePoint>& ResumePoints() const { return resumePoints_; }

  // The verdict on the lines looked at; for the whole text once it was
  // looked at complete.
  RecordsChecked Result() const;

 private:
  // The first data record longer than a width allows; the width is known
  // only once every record has been seen.
  struct FirstTooLong {
    std::size_t line = 0;
    unsigned byteCount = 0;
    void Note(std::size_t lineNumber, unsigned count, AddressWidth width) {
      if (line == 0 && count > MaxDataBytes(width)) *this = {lineNumber, count};
    }
  };
  // Whether the data records came in address order, for bytes given twice.
  struct DataOrder {
    // Past the data of the records that came in order: a record that
    // starts there or above gives no byte twice. Above every address while
    // each record is looked up in covered_ instead.
    std::uint64_t inOrderEnd = 0;
    std::uint32_t highestOther = 0;  // the highest data address of the others
    bool outOfOrder = false;         // a record went back: covered_ holds the addresses
    bool givenTwiceReported = false;
  };
  // Where a line stands in the text, for a message that quotes it.
  struct TextSpan {
    std::size_t start = 0;
    std::size_t end = 0;
  };
  // What one line leaves for the next. Examine works on a copy of it, which
  // the compiler may keep in registers.
  struct State {
    std::size_t next = 0;           // where the next line to look at starts
    std::size_t lineNumber = 0;     // of the line looked at last
    AddressBase base;
    std::uint32_t start = 0;
    std::size_t startLine = 0;      // of the start record in force; 0 while none
    FirstTooLong tooLongForS1;
    FirstTooLong tooLongForS2;
    FirstTooLong tooLongForS3;
    DataOrder order;
    std::size_t endLine = 0;        // of the first type 01 record; 0 while none
    std::size_t dataRecords = 0;    // before the end record
    std::size_t recordsAfterEnd = 0;
    std::size_t firstAfterEnd = 0;  // the line of the first of them
    // Lines before the end record that hold no record, which the records
    // laid out again leave out, and the first of them; under
    // --records-only every line that is not a record, after the end
    // record too.
    std::size_t linesLeftOut = 0;
    std::size_t firstLeftOut = 0;
    TextSpan firstLeftOutText;
    // Lines before the end record that hold no record and are not blank,
    // and the first of them.
    std::size_t linesNotRecords = 0;
    std::size_t firstNotRecord = 0;
    TextSpan firstNotRecordText;
    // Every line before the end record that holds no record: all of them
    // when the text holds no record.
    std::size_t linesWithoutRecord = 0;
    bool finished = false;          // the text was looked at complete
  };
  // The data addresses that the options leave within reach: the first and
  // last byte of every data record lie in [lowest, highest] before the
  // offset moves them. Empty (lowest above highest) when none are.
  struct AddressWindow {
    std::uint32_t lowest = 0;
    std::uint32_t highest = 0xFFFFFFFF;
  };
  static AddressWindow WindowFor(const OutputOptions& options);
  // The most data records the output may count, when it counts them.
  static std::size_t MostDataRecordsFor(const OutputOptions& options);
  std::optional<Error> TooLong(AddressWidth width) const;
  // What the start address of the output cannot be, at its line.
  std::optional<Error> StartRefusal(const OutputForm& form) const;
  // The highest data address of the records that came in order.
  static std::uint32_t HighestInOrder(std::uint64_t inOrderEnd);
  // For a data record that starts below the end of the data before it:
  // whether its bytes were given already, warned about once. `before` is
  // the text before its line; the set of addresses is built from it for the
  // first such record. By value, so that the state stays in registers.
  [[gnu::noinline]] DataOrder GoneBack(DataOrder order, std::string_view before, std::size_t lineNumber,
                     std::uint32_t first, std::uint32_t last, unsigned byteCount,
                     const std::function<void(const Warning&)>& warn);
  // The warnings about the whole text, once it was looked at complete;
  // an end mark stands on `markLine`.
  void Finish(std::string_view text, std::size_t markLine,
              const std::function<void(const Warning&)>& warn);
  // The warning of the lines that are not records, which --record-bytes
  // or --records-only left out, or which were copied as they stand.
  void WarnOfLinesNotRecords(std::string_view text,
                             const std::function<void(const Warning&)>& warn) const;
  // The refusal of a text that holds lines, none of them a record.
  void RefuseWithoutRecords(std::string_view text);
  [[gnu::noinline]] void WarnOfEndMark(std::size_t markLine,
                                       const std::function<void(const Warning&)>& warn) const;

  // Examine's steps, inlined into its loops so that the state stays in
  // registers. The two for a line of `lines` are false where the looking
  // stops: at a fault, or after the end record.
  bool LookAtLine(State& s, std::string_view lines, Line line, std::size_t colon,
                  const std::function<void(const Warning&)>& warn);
  bool LookAfterEnd(State& s, std::string_view lines, Line line);
  // The lines before the end record, their digits summed by Sum, a SumDigitPairs.
  template <bool (*Sum)(const char*, std::size_t, unsigned&)>
  void LookAtLines(State& s, std::string_view lines,
                   const std::function<void(const Warning&)>& warn);
  void LookAtLinesAvx2(State& s, std::string_view lines,
                       const std::function<void(const Warning&)>& warn);
  bool TakeRecord(State& s, const HexRecord& record, std::string_view recordText,
                  std::uint8_t expected, std::string_view before,
                  const std::function<void(const Warning&)>& warn);
  bool TakeKind(State& s, const HexRecord& record, std::uint16_t address,
                std::string_view recordText, std::string_view before,
                const std::function<void(const Warning&)>& warn);
  [[gnu::noinline]] bool LookAtLineByParts(State& s, std::string_view lines,
                         const std::function<void(const Warning&)>& warn);
  // Out of line, and never inlined into the loops over the lines: they
  // make messages.
  [[gnu::noinline]] static void WarnOfChecksum(const State& s, std::uint8_t carried,
                                               std::uint8_t expected,
                                               const std::function<void(const Warning&)>& warn);
  // A wrong checksum: warned about, or refused when the data is laid out
  // again, which would hide it. False when refused.
  [[gnu::noinline]] bool TakeWrongChecksum(const State& s, std::uint8_t carried,
                                           std::uint8_t expected,
                                           const std::function<void(const Warning&)>& warn);
  // A line before the end record that holds no record.
  [[gnu::noinline]] void NoteLineWithoutRecord(State& s, std::string_view lines, Line line) const;
  // A line that --records-only leaves out.
  static void NoteLineLeftOut(State& s, Line line);
  [[gnu::noinline]] static void WarnOfStart(const State& s, std::uint32_t start,
                                            const std::function<void(const Warning&)>& warn);
  [[gnu::noinline]] bool RefusePlacing(const State& s, std::uint16_t address, unsigned byteCount);
  [[gnu::noinline]] bool RefuseOutOfWindow(const State& s, std::uint32_t first, std::uint32_t last);
  [[gnu::noinline]] bool RefuseCount(const State& s);
  // What a record does to the state; `recordText` runs from its colon to
  // its line end, and `before` is the text before its line. A data record
  // may be refused: false then.
  bool TakeDataRecord(State& s, const HexRecord& record, std::uint16_t address,
                      std::string_view before, const std::function<void(const Warning&)>& warn);
  static void TakeEndRecord(State& s, std::uint16_t address);
  static void TakeBaseRecord(State& s, const HexRecord& record, std::string_view recordText);
  static void TakeStartRecord(State& s, const HexRecord& record, std::string_view recordText,
                              const std::function<void(const Warning&)>& warn);
  // The fault at a line, which stops the looking: always false.
  [[gnu::noinline]] bool Refuse(std::size_t lineNumber, std::string message);
  void NoteResumePoint();

  OutputOptions options_;
  // Made from options_, which comes before them.
  AddressWindow window_ = WindowFor(options_);
  std::size_t mostDataRecords_ = MostDataRecordsFor(options_);
  State state_;
  std::vector<ResumePoint> resumePoints_{ResumePoint{}};
  std::optional<Error> fault_;
  CoveredAddresses covered_;
  // The text from state_.next up to here holds no line end: the line there
  // is still coming in.
  std::size_t unendedFrom_ = 0;
  // Given by NoteEndMarkStop: whether the text ended at an end mark, and
  // the bytes after it when known.
  std::optional<std::optional<std::uint64_t>> endMarkStop_;
};

// Looks at every record up to the first type 01 record before anything is
// written: finds the first record that cannot be converted faithfully, a
// record's line that holds more than the record, or a byte with code 0 or
// 1E anywhere, which the text cannot hold as it stands, and chooses the
// width that holds every data address and the start address. What is
// converted but ambiguous goes to `warn`: a checksum that does not match
// the record's bytes, a second start address, bytes given twice, records
// after the end record, no end record.
RecordsChecked ExamineRecords(std::string_view text,
                              const std::function<void(const Warning&)>& warn);

// Whether `text` holds a byte that refuses the line it stands on, whatever
// else the line holds: code 0, or 0x1E.
bool HoldsRefusedByte(std::string_view text);

// Converts `text`, which ExamineRecords accepted, into `sink` in the form
// it chose; on any other text it stays inside its buffers, and a line too
// short for the record its count claims passes through unchanged. The
// form's count record goes right before the end record's line. From a
// ResumePoint with its state, a part converts as the whole text does there.
void RewriteRecords(std::string_view text, TextSink& sink, const OutputForm& form = {},
                    LineEnds lineEnds = LineEnds::kLf, const RewriteState& from = {});

}  // namespace ostrel

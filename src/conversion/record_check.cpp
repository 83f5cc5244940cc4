// The check pass: every record is looked at once before anything is written.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "conversion/s_records.h"
#include "conversion/hex_record.h"
#include "conversion/record_rewriting.h"
#include "conversion/s_record_reading.h"
#include "conversion/text_lines.h"

namespace ostrel {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Above every data address, and above the end of a record whose last byte
// is at 0xFFFFFFFF: each data record is looked up in the set.
constexpr std::uint64_t kEveryRecord = UINT64_MAX;

// An address as eight upper-case hexadecimal digits, for messages.
std::string AddressText(std::uint32_t address) {
  return HexByteText(address >> 24) + HexByteText(address >> 16) + HexByteText(address >> 8) +
         HexByteText(address);
}

// "records of 16 bytes", or of 1 byte, for messages.
std::string RecordsOfText(unsigned bytes) {
  return "records of " + std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

// A byte the text cannot hold as it stands: code 0, which once cut the text
// short, or a 0x1E, which the console takes for a line end.
const char* ForbiddenByteIn(const char* chars, std::size_t size) {
  if (size == 0) return nullptr;
  const void* zero = std::memchr(chars, '\0', size);
  const void* eolByte = std::memchr(chars, kEolChar, size);
  if (zero == nullptr && eolByte == nullptr) return nullptr;
  if (zero != nullptr && (eolByte == nullptr || zero < eolByte)) {
    return "byte with code 0 in the text";
  }
  return "byte with code 1E in the text; inside the program it stands for a line end";
}

// What stands around a record on its line, blanks and tabs apart: a reader
// of the S-records would refuse it, or drop the line. A long one is quoted
// by its start, and the line's length said.
std::optional<std::string> StrayText(std::string_view around, const char* where,
                                     std::size_t lineLength) {
  const auto first = std::find_if_not(around.begin(), around.end(), IsBlank);
  if (first == around.end()) return std::nullopt;
  const auto last = std::find_if_not(around.rbegin(), around.rend(), IsBlank).base();
  const std::string_view stray(&*first, static_cast<std::size_t>(last - first));
  const std::string holds = "; a record's line holds the record alone";
  if (stray.size() <= kMostQuoted) return QuotedText(stray) + ' ' + where + holds;
  return QuotedStart(stray) + ' ' + where + " (a line of " + std::to_string(lineLength) +
         " characters)" + holds;
}

// ForbiddenByteIn for a line of `lines`.
const char* ForbiddenByteOn(std::string_view lines, Line line) {
  return line.start < line.end ? ForbiddenByteIn(lines.data() + line.start, line.end - line.start)
                               : nullptr;
}

// A line as the check reads it: the record on it, or why it is refused.
struct LineRead {
  std::string_view text;      // the record, from its colon to the line end; empty when none
  HexRecord record;
  std::optional<std::string> refusal;
};

// The rest of ReadLine, for a line that its quick look did not take. Out
// of line, so that the loop over the lines holds the quick look alone.
// A code 0 or 1E anywhere in a line refuses it before its record is looked
// at. The record is read again: the quick look does not say why it stopped.
[[gnu::noinline]] void ReadLineSlowly(std::string_view lines, Line line, std::size_t colon,
                                      LineRead& read) {
  if (const char* why = ForbiddenByteOn(lines, line)) {
    read.refusal = why;
    return;
  }
  if (colon == std::string_view::npos) return;
  Result<HexRecord> record = ReadHexRecord(read.text);
  if (!record) {
    read.refusal = std::move(record.error().message);
    return;
  }
  read.record = *record;
  const std::size_t recordEnd = colon + read.record.Length();
  const std::size_t length = line.end - line.start;
  read.refusal =
      StrayText(lines.substr(line.start, colon - line.start), "before the colon", length);
  if (!read.refusal) {
    read.refusal =
        StrayText(lines.substr(recordEnd, line.end - recordEnd), "after the checksum", length);
  }
}

// The record on a line whose first colon is at `colon`, npos when it has
// none, or why the line is refused. A record that is right and fills its
// line is all digits: the line holds no byte that the text cannot hold.
[[gnu::always_inline]] inline LineRead ReadLine(std::string_view lines, Line line,
                                                std::size_t colon) {
  LineRead read;
  if (colon == line.start) {
    read.text = lines.substr(colon, line.end - colon);
    const Result<HexRecord> record = ReadHexRecord(read.text);
    if (record && colon + record->Length() == line.end) [[likely]] {
      read.record = *record;
      return read;
    }
  } else if (colon != std::string_view::npos) {
    read.text = lines.substr(colon, line.end - colon);
  }
  ReadLineSlowly(lines, line, colon, read);
  return read;
}

// `address` moved by --offset's `offset`, when it stays in the 32-bit
// address space.
std::optional<std::uint32_t> MovedAddress(std::uint32_t address, std::int64_t offset) {
  const std::int64_t moved = std::int64_t{address} + offset;
  if (moved < 0 || moved > 0xFFFFFFFF) return std::nullopt;
  return static_cast<std::uint32_t>(moved);
}

// "S9", "S8" or "S7": the end record of a width.
std::string EndRecordType(AddressWidth width) {
  return width == AddressWidth::kS1 ? "S9" : width == AddressWidth::kS2 ? "S8" : "S7";
}

// Where the lines of `text` that are surely ended stop, looking for their
// last line end from `from` on; 0 when none from there is. A CR that is
// the text's last byte may be the first of a CR LF still to come.
std::size_t EndedLinesEnd(std::string_view text, std::size_t from) {
  std::size_t at = text.size();
  while (at > from) {
    --at;
    if (!IsLineEnd(text[at])) continue;
    if (at + 1 == text.size() && text[at] == kCarriageReturn) continue;
    return AfterLineEnd(text, at);
  }
  return 0;
}

// A line of `text` in quotes for a message, cut when long.
std::string QuotedLine(std::string_view text, std::size_t start, std::size_t end) {
  const std::string_view line = text.substr(start, end - start);
  return line.size() <= kMostQuoted ? QuotedText(line) : QuotedStart(line);
}

std::string WidthType(AddressWidth width) {
  return width == AddressWidth::kS1 ? "S1" : width == AddressWidth::kS2 ? "S2" : "S3";
}

}  // namespace

RecordChecker::AddressWindow RecordChecker::WindowFor(const OutputOptions& options) {
  const std::int64_t highestOut =
      options.width ? HighestAddress(*options.width) : std::int64_t{0xFFFFFFFF};
  const std::int64_t lowest = std::max<std::int64_t>(0, -options.offset);
  const std::int64_t highest = std::min<std::int64_t>(0xFFFFFFFF, highestOut - options.offset);
  if (highest < lowest) return {1, 0};
  return {static_cast<std::uint32_t>(lowest), static_cast<std::uint32_t>(highest)};
}

std::size_t RecordChecker::MostDataRecordsFor(const OutputOptions& options) {
  // Records written again in other lengths are counted where they are made.
  if (!options.count || options.recordBytes != 0) return SIZE_MAX;
  return kMostCountedRecords;
}

std::uint32_t RecordChecker::HighestInOrder(std::uint64_t inOrderEnd) {
  if (inOrderEnd == 0 || inOrderEnd == kEveryRecord) return 0;
  return static_cast<std::uint32_t>(inOrderEnd - 1);
}

std::optional<Error> RecordChecker::TooLong(AddressWidth width) const {
  const FirstTooLong& first = width == AddressWidth::kS1   ? state_.tooLongForS1
                              : width == AddressWidth::kS2 ? state_.tooLongForS2
                                                           : state_.tooLongForS3;
  if (first.line == 0) return std::nullopt;
  return FaultAtLine(first.line, "data record of " + std::to_string(first.byteCount) +
                                     " bytes does not fit an " + WidthType(width) + " record (" +
                                     std::to_string(MaxDataBytes(width)) + " at most)");
}

RecordChecker::DataOrder RecordChecker::GoneBack(DataOrder order, std::string_view before,
                                                 std::size_t lineNumber, std::uint32_t first,
                                                 std::uint32_t last, unsigned byteCount,
                                                 const std::function<void(const Warning&)>& warn) {
  order.highestOther = std::max(order.highestOther, last);
  if (order.givenTwiceReported || byteCount == 0) return order;
  if (!order.outOfOrder) {
    order.highestOther = std::max(order.highestOther, HighestInOrder(order.inOrderEnd));
    // The records so far came in order, so none of them overlaps another.
    ForEachDataRecord(before, [&](std::size_t, std::uint32_t from, std::uint32_t to) {
      covered_.Add(from, to);
    });
  }
  // Every record goes to the set now; once the warning is given, none does.
  order.outOfOrder = true;
  order.inOrderEnd = kEveryRecord;
  const auto again = covered_.Add(first, last);
  if (!again) return order;
  order.givenTwiceReported = true;
  order.inOrderEnd = 0;
  covered_.Clear();
  std::size_t earlier = 0;
  ForEachDataRecord(before, [&](std::size_t line, std::uint32_t from, std::uint32_t to) {
    if (earlier == 0 && from <= *again && *again <= to) earlier = line;
  });
  warn(WarningAtLine(lineNumber, "data for " + AddressText(*again) + " was given before, at line " +
                                     std::to_string(earlier) + "; a loader keeps the later bytes"));
  return order;
}

std::optional<Error> RecordChecker::StartRefusal(const OutputForm& form) const {
  // Only a start address that an end record carries.
  if (!form.hasEndRecord && !form.addEndRecord) return std::nullopt;
  const State& s = state_;
  const std::string limit = " does not fit an " + EndRecordType(form.width) + " record (" +
                            AddressText(HighestAddress(form.width)) + " at most)";
  if (options_.start) {
    if (*options_.start <= HighestAddress(form.width)) return std::nullopt;
    return FaultAtLine(0, "start address " + AddressText(*options_.start) + " of --start" + limit);
  }
  if (s.startLine == 0) return std::nullopt;
  if (!MovedAddress(s.start, options_.offset)) {
    return FaultAtLine(s.startLine, "the offset moves start address " + AddressText(s.start) +
                                        (options_.offset < 0 ? " below address 0"
                                                             : " past the 32-bit address space"));
  }
  if (form.start <= HighestAddress(form.width)) return std::nullopt;
  return FaultAtLine(s.startLine, "start address " + AddressText(form.start) + limit);
}

void RecordChecker::WarnOfEndMark(std::size_t markLine,
                                  const std::function<void(const Warning&)>& warn) const {
  const std::optional<std::uint64_t>& after = *endMarkStop_;
  warn(WarningAtLine(markLine, "a 0x1A (end of text) ends the input here; " +
                                   (after ? std::to_string(*after) +
                                                (*after == 1 ? " byte" : " bytes") +
                                                " after it are not read"
                                          : std::string("what comes after it is not read"))));
}

void RecordChecker::WarnOfLinesNotRecords(std::string_view text,
                                          const std::function<void(const Warning&)>& warn) const {
  const State& s = state_;
  if (options_.recordsOnly) {
    if (s.linesLeftOut == 0) return;
    const std::string first =
        QuotedLine(text, s.firstLeftOutText.start, s.firstLeftOutText.end);
    warn(WarningAtLine(s.firstLeftOut,
                       s.linesLeftOut == 1
                           ? "a line is not a record (" + first + "); it is left out"
                           : std::to_string(s.linesLeftOut) + " lines are not records (the first: " +
                                 first + "); they are left out"));
    return;
  }
  if (options_.recordBytes != 0) {
    if (s.linesLeftOut == 0) return;
    const std::string why = " left out, as the data is written again in " +
                            RecordsOfText(options_.recordBytes);
    const std::string what = s.linesLeftOut == 1
                                 ? "a line that holds no record is"
                                 : std::to_string(s.linesLeftOut) +
                                       " lines that hold no record (the first here) are";
    warn(WarningAtLine(s.firstLeftOut, what + why));
    return;
  }
  if (s.linesNotRecords == 0) return;
  const std::string first =
      QuotedLine(text, s.firstNotRecordText.start, s.firstNotRecordText.end);
  warn(WarningAtLine(s.firstNotRecord,
                     s.linesNotRecords == 1
                         ? "a line before the end record is not a record (" + first +
                               "); it is copied as it stands"
                         : std::to_string(s.linesNotRecords) +
                               " lines before the end record are not records (the first: " +
                               first + "); they are copied as they stand"));
}

void RecordChecker::RefuseWithoutRecords(std::string_view text) {
  const State& s = state_;
  // The first line that is not blank: a file converted already holds
  // S-records, which say so.
  const std::string_view first =
      text.substr(s.firstNotRecordText.start, s.firstNotRecordText.end - s.firstNotRecordText.start);
  fault_ = FaultAtLine(0, std::string("no Intel HEX record in the file") +
                              (HoldsSRecord(first) ? "; it holds S-records already" : ""));
}

void RecordChecker::Finish(std::string_view text, std::size_t markLine,
                           const std::function<void(const Warning&)>& warn) {
  State& s = state_;
  s.finished = true;
  // Lines, none of them blank alone, and not one record: text that is no
  // Intel HEX file, such as one converted already.
  if (s.endLine == 0 && s.linesWithoutRecord == s.lineNumber && s.linesNotRecords > 0) {
    RefuseWithoutRecords(text);
    return;
  }
  WarnOfLinesNotRecords(text, warn);
  // The records end at the end mark: what follows it may hold the rest.
  if (s.endLine == 0 && endMarkStop_) WarnOfEndMark(markLine, warn);
  if (s.endLine == 0 && options_.start) {
    warn(WarningAtLine(s.lineNumber, "the input has no end record (type 01); the output ends "
                                     "with one for the start address of --start"));
  } else if (s.endLine == 0 && s.startLine != 0) {
    // --start takes the address the output is to carry: the offset moves it.
    const std::optional<std::uint32_t> moved = MovedAddress(s.start, options_.offset);
    warn(WarningAtLine(s.lineNumber,
                       "the input has no end record (type 01), so the output has "
                       "none and cannot carry the start address " +
                           AddressText(s.start) + " of line " + std::to_string(s.startLine) +
                           (moved ? "; give --start=0x" + AddressText(*moved) +
                                        " to end the output with it"
                                  : std::string())));
  } else if (s.endLine == 0) {
    warn(WarningAtLine(s.lineNumber,
                       "the input has no end record (type 01), so the output has none"));
  } else if (s.recordsAfterEnd > 0) {
    const bool one = s.recordsAfterEnd == 1;
    const char* const what = options_.recordsOnly ? (one ? ") is left out" : ") are left out")
                             : one               ? ") is left as it stands"
                                                 : ") are left as they stand";
    warn(WarningAtLine(s.firstAfterEnd,
                       std::to_string(s.recordsAfterEnd) + (one ? " record" : " records") +
                           " after the end record (line " + std::to_string(s.endLine) + what));
  }
}

bool RecordChecker::Refuse(std::size_t lineNumber, std::string message) {
  fault_ = FaultAtLine(lineNumber, std::move(message));
  return false;
}

// A data record: where its bytes go, whether it is too long for an S2 or
// S3 record, and whether it came in address order.
[[gnu::always_inline]] inline bool RecordChecker::TakeDataRecord(
    State& s, const HexRecord& record, std::uint16_t address, std::string_view before,
    const std::function<void(const Warning&)>& warn) {
  std::uint32_t last = 0;
  if (!s.base.Places(address, record.byteCount, last)) [[unlikely]] {
    return RefusePlacing(s, address, record.byteCount);
  }
  // Where the record starts (a base and an address that LastAddress
  // accepted do not wrap); an empty record moves the end past its
  // address, which costs at most a look at the set later.
  const std::uint32_t first = s.base.Base() + address;
  if (first < window_.lowest || last > window_.highest) [[unlikely]] {
    return RefuseOutOfWindow(s, first, last);
  }
  if (++s.dataRecords > mostDataRecords_) [[unlikely]] return RefuseCount(s);
  if (record.byteCount > MaxDataBytes(AddressWidth::kS3)) [[unlikely]] {
    s.tooLongForS1.Note(s.lineNumber, record.byteCount, AddressWidth::kS1);
    s.tooLongForS2.Note(s.lineNumber, record.byteCount, AddressWidth::kS2);
    s.tooLongForS3.Note(s.lineNumber, record.byteCount, AddressWidth::kS3);
  }
  if (first >= s.order.inOrderEnd) [[likely]] {
    s.order.inOrderEnd = std::uint64_t{last} + 1;
  } else {
    s.order = GoneBack(s.order, before, s.lineNumber, first, last, record.byteCount, warn);
  }
  return true;
}

// A type 01 record ends the records; the lines after it are looked at only
// for the bytes the text cannot hold, and for records. Without a type 03 or
// 05 record its own address, when not 0, is the start address, as old
// tools wrote it; no base applies to it.
[[gnu::always_inline]] inline void RecordChecker::TakeEndRecord(State& s, std::uint16_t address) {
  s.endLine = s.lineNumber;
  if (s.startLine == 0 && address != 0) {
    s.start = address;
    s.startLine = s.lineNumber;
  }
}

// A type 02 or 04 record sets the base of the data records after it.
[[gnu::always_inline]] inline void RecordChecker::TakeBaseRecord(State& s, const HexRecord& record,
                                                                 std::string_view recordText) {
  s.base.Set(record.type, AddressRecordValue(recordText, record));
}

// What a message is made of stays out of the loops over the lines.
void RecordChecker::WarnOfStart(const State& s, std::uint32_t start,
                                const std::function<void(const Warning&)>& warn) {
  warn(WarningAtLine(s.lineNumber, "start address " + AddressText(start) + " replaces " +
                                       AddressText(s.start) + " of line " +
                                       std::to_string(s.startLine) + "; the last one counts"));
}

bool RecordChecker::RefusePlacing(const State& s, std::uint16_t address, unsigned byteCount) {
  auto refused = s.base.LastAddress(address, byteCount);
  return Refuse(s.lineNumber, std::move(refused.error().message));
}

bool RecordChecker::RefuseOutOfWindow(const State& s, std::uint32_t first, std::uint32_t last) {
  if (std::int64_t{first} + options_.offset < 0) {
    return Refuse(s.lineNumber, "the offset moves the data record below address 0");
  }
  const std::optional<std::uint32_t> movedLast = MovedAddress(last, options_.offset);
  if (!movedLast) {
    return Refuse(s.lineNumber, "the offset moves the data record past the 32-bit address space");
  }
  const AddressWidth width = options_.width.value_or(AddressWidth::kS3);
  return Refuse(s.lineNumber, "data record ending at " + AddressText(*movedLast) +
                                  " does not fit an " + WidthType(width) + " record (" +
                                  AddressText(HighestAddress(width)) + " at most)");
}

bool RecordChecker::RefuseCount(const State& s) {
  return Refuse(s.lineNumber, "data record " + std::to_string(s.dataRecords) +
                                  " is more than an S6 record counts (" +
                                  std::to_string(kMostCountedRecords) + " at most)");
}

// The last start record counts; one that gives another address is warned about.
[[gnu::always_inline]] inline void RecordChecker::TakeStartRecord(
    State& s, const HexRecord& record, std::string_view recordText,
    const std::function<void(const Warning&)>& warn) {
  const std::uint32_t start = StartAddress(record.type, AddressRecordValue(recordText, record));
  if (s.startLine != 0 && start != s.start) WarnOfStart(s, start, warn);
  s.start = start;
  s.startLine = s.lineNumber;
}

// A line before the end record: its record, the checksum warned about
// before what the record does.
[[gnu::always_inline]] inline bool RecordChecker::LookAtLine(
    State& s, std::string_view lines, Line line, std::size_t colon,
    const std::function<void(const Warning&)>& warn) {
  s.next = line.next;
  ++s.lineNumber;
  LineRead read = ReadLine(lines, line, colon);
  if (read.refusal) [[unlikely]] return Refuse(s.lineNumber, std::move(*read.refusal));
  if (colon == std::string_view::npos) {
    NoteLineWithoutRecord(s, lines, line);
    return true;
  }
  return TakeRecord(s, read.record, read.text, read.record.expectedChecksum,
                    std::string_view(lines.data(), line.start), warn);
}

// The checksum a record carries, when it is not the one its bytes call for.
void RecordChecker::WarnOfChecksum(const State& s, std::uint8_t carried, std::uint8_t expected,
                                   const std::function<void(const Warning&)>& warn) {
  warn(WarningAtLine(s.lineNumber, "checksum " + HexByteText(carried) +
                                       " does not match the record (" + HexByteText(expected) +
                                       " expected)"));
}

bool RecordChecker::TakeWrongChecksum(const State& s, std::uint8_t carried, std::uint8_t expected,
                                      const std::function<void(const Warning&)>& warn) {
  if (options_.recordBytes == 0) {
    WarnOfChecksum(s, carried, expected, warn);
    return true;
  }
  // The bytes go into records whose checksums are computed afresh, under
  // bases that nothing checks again: the fault would not reach the loader.
  return Refuse(s.lineNumber, "checksum " + HexByteText(carried) + " does not match the record (" +
                                  HexByteText(expected) +
                                  " expected); the data is written again in " +
                                  RecordsOfText(options_.recordBytes) + ", which would hide it");
}

void RecordChecker::NoteLineWithoutRecord(State& s, std::string_view lines, Line line) const {
  ++s.linesWithoutRecord;
  const bool blank = std::all_of(lines.begin() + static_cast<std::ptrdiff_t>(line.start),
                                 lines.begin() + static_cast<std::ptrdiff_t>(line.end), IsBlank);
  if (!blank && s.linesNotRecords++ == 0) {
    s.firstNotRecord = s.lineNumber;
    s.firstNotRecordText = {line.start, line.end};
  }
  if (options_.recordBytes != 0 || options_.recordsOnly) NoteLineLeftOut(s, line);
}

void RecordChecker::NoteLineLeftOut(State& s, Line line) {
  if (s.linesLeftOut++ == 0) {
    s.firstLeftOut = s.lineNumber;
    s.firstLeftOutText = {line.start, line.end};
  }
}

// What a record that was read does, the checksum warned about first.
[[gnu::always_inline]] inline bool RecordChecker::TakeRecord(
    State& s, const HexRecord& record, std::string_view recordText, std::uint8_t expected,
    std::string_view before, const std::function<void(const Warning&)>& warn) {
  const std::uint8_t carried = HexPairValue(recordText, record.ChecksumAt());
  if (carried != expected && !TakeWrongChecksum(s, carried, expected, warn)) [[unlikely]] {
    return false;
  }
  return TakeKind(s, record, RecordAddress(recordText), recordText, before, warn);
}

[[gnu::always_inline]] inline bool RecordChecker::TakeKind(
    State& s, const HexRecord& record, std::uint16_t address, std::string_view recordText,
    std::string_view before, const std::function<void(const Warning&)>& warn) {
  switch (record.type) {
    case kDataRecord:
      return TakeDataRecord(s, record, address, before, warn);
    case kEndRecord:
      TakeEndRecord(s, address);
      return false;
    case kSegmentBaseRecord:
    case kLinearBaseRecord:
      TakeBaseRecord(s, record, recordText);
      break;
    case kSegmentStartRecord:
    case kLinearStartRecord:
      TakeStartRecord(s, record, recordText, warn);
      break;
    default:
      break;
  }
  return true;
}

// The lines before the end record, from s.next. A line that is its record
// alone is read where its count puts its end; any other line is
// found first, then read by its parts.
template <bool (*Sum)(const char*, std::size_t, unsigned&)>
[[gnu::always_inline]] inline void RecordChecker::LookAtLines(
    State& s, std::string_view lines, const std::function<void(const Warning&)>& warn) {
  while (s.next < lines.size()) {
    const std::size_t start = s.next;
    HexRecord record;
    std::uint16_t address = 0;
    std::uint8_t sum = 0;
    std::size_t end = 0;
    if (AcceptRecordLine<Sum>(lines, start, record, address, sum, end)) [[likely]] {
      s.next = AfterLineEnd(lines, end);
      ++s.lineNumber;
      const std::string_view recordText = lines.substr(start, end - start);
      if (sum != 0) [[unlikely]] {
        const std::uint8_t carried = HexPairValue(recordText, record.ChecksumAt());
        if (!TakeWrongChecksum(s, carried, static_cast<std::uint8_t>(carried - sum), warn)) {
          return;
        }
      }
      if (!TakeKind(s, record, address, recordText, std::string_view(lines.data(), start), warn)) {
        return;
      }
      continue;
    }
    if (!LookAtLineByParts(s, lines, warn)) return;
  }
}

// A line that AcceptRecordLine did not take.
bool RecordChecker::LookAtLineByParts(State& s, std::string_view lines,
                                      const std::function<void(const Warning&)>& warn) {
  bool more = true;
  ForEachLine(
      lines,
      [&](Line line, std::size_t colon) __attribute__((always_inline)) {
        more = LookAtLine(s, lines, line, colon, warn);
        return false;
      },
      s.next);
  return more;
}

#if OSTREL_AVX2
// The whole loop compiled for AVX2, the scan inlined into it, so that the
// scan's constants are made once, not for every line.
[[gnu::target("avx2"), gnu::flatten]] void RecordChecker::LookAtLinesAvx2(
    State& s, std::string_view lines, const std::function<void(const Warning&)>& warn) {
  LookAtLines<SumDigitPairsAvx2>(s, lines, warn);
}
#endif

// After the end record a line is only looked at for the bytes the text
// cannot hold, and for whether it holds a record.
[[gnu::always_inline]] inline bool RecordChecker::LookAfterEnd(State& s, std::string_view lines,
                                                               Line line) {
  s.next = line.next;
  ++s.lineNumber;
  if (const char* why = ForbiddenByteOn(lines, line)) return Refuse(s.lineNumber, why);
  std::size_t at = line.start;
  while (at < line.end && IsBlank(lines[at])) ++at;
  if (at < line.end && lines[at] == ':') {
    if (s.recordsAfterEnd++ == 0) s.firstAfterEnd = s.lineNumber;
  } else if (options_.recordsOnly) {
    NoteLineLeftOut(s, line);
  }
  return true;
}

void RecordChecker::Examine(std::string_view text, bool complete,
                            const std::function<void(const Warning&)>& warn) {
  if (fault_ || state_.finished) return;
  State s = state_;
  std::string_view lines = text;
  if (!complete) {
    // Only lines that are ended: the rest of the last one is still to come.
    // Only what came since the last look is searched, so that a line that
    // grows over many looks is searched once.
    const std::size_t from = std::max(s.next, unendedFrom_);
    if (from >= text.size()) return;
    const std::size_t ended = EndedLinesEnd(text, from);
    if (ended == 0) {
      unendedFrom_ = text.size();
      return;
    }
    lines = text.substr(0, ended);
  }
  // Inlined, so that the state stays in registers from line to line. The
  // first loop stops after the end record.
  if (s.endLine == 0) {
#if OSTREL_AVX2
    if (kHaveAvx2) {
      LookAtLinesAvx2(s, lines, warn);
    } else
#endif
    {
      LookAtLines<SumDigitPairs>(s, lines, warn);
    }
  }
  if (s.endLine != 0 && !fault_) ForEachLine(
      lines,
      [&](Line line, std::size_t) __attribute__((always_inline)) {
        return LookAfterEnd(s, lines, line);
      },
      s.next);
  state_ = s;
  const bool lastLineEnded = text.empty() || IsLineEnd(text.back());
  if (fault_) {
    // A record that the end mark cut short, on the unended last line: the
    // warning says why.
    if (complete && endMarkStop_ && s.endLine == 0 && !lastLineEnded &&
        fault_->line == CountLineEnds(text) + 1) {
      WarnOfEndMark(fault_->line, warn);
    }
    return;
  }
  NoteResumePoint();
  // The end mark stands after the last line end, or on the unended last line.
  if (complete) Finish(text, lastLineEnded ? s.lineNumber + 1 : s.lineNumber, warn);
}

bool RecordChecker::TakePlainRun(const PlainDataRun& run, std::size_t from, std::size_t to) {
  State& s = state_;
  if (fault_ || s.finished || s.endLine != 0 || s.next != from) return false;
  // The run's records follow one another in order, so only the first under
  // each base is measured against the data before it, as Examine measures
  // each record.
  std::uint64_t inOrderEnd = s.order.inOrderEnd;
  // In order, so its first record holds its lowest address and its last
  // one its highest.
  std::uint64_t lowest = 0;
  if (run.dataUnderBaseBefore) {
    lowest = std::uint64_t{s.base.Base()} + run.firstOffset;
    if (lowest < inOrderEnd) return false;
    inOrderEnd = std::uint64_t{s.base.Base()} + run.offsetsEnd;
  }
  if (run.dataUnderOwnBases) {
    if (run.firstAddress < inOrderEnd) return false;
    if (!run.dataUnderBaseBefore) lowest = run.firstAddress;
    inOrderEnd = run.addressesEnd;
  }
  // A record out of reach, or one more than the count holds, is refused
  // at its line.
  if ((run.dataUnderBaseBefore || run.dataUnderOwnBases) &&
      (lowest < window_.lowest || inOrderEnd - 1 > window_.highest)) {
    return false;
  }
  if (run.dataRecords > mostDataRecords_ - s.dataRecords) return false;
  s.dataRecords += run.dataRecords;
  s.order.inOrderEnd = inOrderEnd;
  if (run.lastBase) s.base = *run.lastBase;
  s.lineNumber += run.lines;
  s.next = to;
  NoteResumePoint();
  return true;
}

void RecordChecker::NoteResumePoint() {
  if (state_.next <= resumePoints_.back().at) return;
  resumePoints_.push_back({state_.next, {state_.base, state_.endLine != 0}});
}

RecordsChecked RecordChecker::Result() const {
  RecordsChecked checked;
  const State& s = state_;
  OutputForm& form = checked.form;
  form.offset = static_cast<std::uint32_t>(options_.offset);  // modulo 2^32
  form.hasEndRecord = s.endLine != 0;
  form.addEndRecord = s.endLine == 0 && options_.start.has_value();
  form.recordsOnly = options_.recordsOnly;
  if (options_.count) form.count = static_cast<std::uint32_t>(s.dataRecords);
  // The offset moves the start the input gives, when it stays in reach;
  // StartRefusal tells when it does not.
  if (options_.start) {
    form.start = *options_.start;
  } else if (s.startLine != 0) {
    form.start = MovedAddress(s.start, options_.offset).value_or(0);
  }
  std::uint32_t highest = std::max(s.order.highestOther, HighestInOrder(s.order.inOrderEnd));
  if (s.dataRecords > 0) highest += form.offset;
  form.width = options_.width.value_or(WidthFor(std::max(highest, form.start)));
  // The fault at the earlier line counts; one at no line comes first.
  // Records laid out again hold at most 250 bytes, which every width takes.
  std::optional<Error> tooLong =
      options_.recordBytes == 0 ? TooLong(form.width) : std::nullopt;
  if (fault_) {
    // A record too long for the width of the records before the fault.
    const bool earlier = tooLong && tooLong->line < fault_->line;
    checked.fault = earlier ? std::move(tooLong) : fault_;
    return checked;
  }
  std::optional<Error> start = StartRefusal(form);
  if (start && (!tooLong || start->line < tooLong->line)) {
    checked.fault = std::move(start);
  } else {
    checked.fault = std::move(tooLong);
  }
  return checked;
}

RecordsChecked ExamineRecords(std::string_view text,
                              const std::function<void(const Warning&)>& warn) {
  RecordChecker checker;
  checker.Examine(text, true, warn);
  return checker.Result();
}

bool HoldsRefusedByte(std::string_view text) {
  return ForbiddenByteIn(text.data(), text.size()) != nullptr;
}

}  // namespace ostrel

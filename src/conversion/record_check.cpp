// The check pass: every record is looked at once before anything is written.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <utility>

#include "conversion/s_records.h"
#include "conversion/hex_record.h"
#include "conversion/record_rewriting.h"
#include "conversion/shared_check.h"
#include "conversion/text_lines.h"

namespace ostrel {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Whether `line` holds one S-record, S0 to S9, with blanks at most around
// it: a text converted already.
bool HoldsSRecord(std::string_view line) {
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
  if (line.size() < 4 || line[0] != 'S' || line[1] < '0' || line[1] > '9') return false;
  // The address bytes of S0 to S9; S4 is given none of its own.
  static constexpr unsigned kAddressBytes[] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};
  if (Nibble(line[2]) > 15 || Nibble(line[3]) > 15) return false;
  const unsigned count = HexPairValue(line, 2);
  // The count covers the address, the data and the checksum.
  if (count < kAddressBytes[line[1] - '0'] + 1 || line.size() != 4 + 2 * std::size_t{count}) {
    return false;
  }
  unsigned sum = 0;
  if (!SumDigitPairs(line.data() + 2, line.size() - 2, sum)) return false;
  // The checksum is the complement of the sum of the bytes before it.
  return (sum & 0xFF) == 0xFF;
}

// Above the end of every data record: each one is looked up in the set.
constexpr std::uint64_t kEveryRecord = UINT64_MAX;

// An address as eight upper-case hexadecimal digits, for messages.
std::string AddressText(std::uint32_t address) {
  return HexByteText(address >> 24) + HexByteText(address >> 16) + HexByteText(address >> 8) +
         HexByteText(address);
}

// "16 bytes", or "1 byte", for messages.
std::string BytesText(std::uint64_t bytes) {
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

// What stands around a record on its line, blanks and tabs apart, which a
// reader of the S-records would refuse, or drop the line for.
std::optional<std::string> StrayText(std::string_view around, const char* where,
                                     std::size_t lineLength) {
  const auto first = std::find_if_not(around.begin(), around.end(), IsBlank);
  if (first == around.end()) return std::nullopt;
  const auto last = std::find_if_not(around.rbegin(), around.rend(), IsBlank).base();
  const std::string_view stray(&*first, static_cast<std::size_t>(last - first));
  const std::string length = stray.size() <= kMostQuoted
                                 ? std::string()
                                 : " (a line of " + std::to_string(lineLength) + " characters)";
  return QuotedStart(stray) + ' ' + where + length + "; a record's line holds the record alone";
}

// Where the first of `stops` stands in [data, data + size), or `size` when
// none does: by default a byte that ends the text (0x1A) or refuses its
// line (0x00, 0x1E).
std::size_t FirstStopByte(const char* data, std::size_t size,
                          std::initializer_list<char> stops = {'\0', kEndMark, kEolChar}) {
  std::size_t first = size;
  for (const char stop : stops) {
    if (const void* at = std::memchr(data, stop, first)) {
      first = static_cast<std::size_t>(static_cast<const char*>(at) - data);
    }
  }
  return first;
}

// Adds [first, last] to `runs` and returns nothing, or the lowest address
// in it that was given already; then `runs` is left as it was.
std::optional<std::uint32_t> AddCovered(std::map<std::uint64_t, std::uint64_t>& runs,
                                        std::uint32_t first, std::uint32_t last) {
  std::uint64_t end = std::uint64_t{last} + 1;
  const auto next = runs.upper_bound(first);  // the first run that starts above `first`
  const auto before = next == runs.begin() ? runs.end() : std::prev(next);
  if (before != runs.end() && before->second > first) return first;
  if (next != runs.end() && next->first < end) return static_cast<std::uint32_t>(next->first);
  if (next != runs.end() && next->first == end) {
    end = next->second;
    runs.erase(next);
  }
  if (before != runs.end() && before->second == first) {
    before->second = end;
  } else {
    runs.emplace(first, end);
  }
  return std::nullopt;
}

// The number, from 1, of the line of `text` in which `at` stands.
std::size_t LineNumberAt(std::string_view text, std::size_t at) {
  std::size_t number = 1;
  for (Line line = LineAt(text, 0).first; line.next <= at; line = LineAt(text, line.next).first) {
    ++number;
  }
  return number;
}

// `address` moved by --offset, when it stays in the 32-bit address space.
std::optional<std::uint32_t> MovedAddress(std::uint32_t address, std::int64_t offset) {
  const std::int64_t moved = std::int64_t{address} + offset;
  if (moved < 0 || moved > 0xFFFFFFFF) return std::nullopt;
  return static_cast<std::uint32_t>(moved);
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

}  // namespace

// What the check knows, and its steps.
struct RecordChecker::Look {
  explicit Look(const OutputOptions& options) : options_(options) {
    const std::int64_t highestOut = HighestAddress(options.width.value_or(AddressWidth::kS3));
    const std::int64_t lowest = std::max<std::int64_t>(0, -options.offset);
    const std::int64_t highest = std::min<std::int64_t>(0xFFFFFFFF, highestOut - options.offset);
    if (highest >= lowest) {
      window_ = {static_cast<std::uint32_t>(lowest), static_cast<std::uint32_t>(highest)};
    } else {
      window_ = {1, 0};
    }
    // Records written again in other lengths are counted where they are made.
    if (options.count && options.recordBytes == 0) mostDataRecords_ = kMostCountedRecords;
  }

  // The width is known only once every record has been seen.
  struct FirstTooLong {
    std::size_t line = 0;
    unsigned byteCount = 0;
  };
  // Whether the data records came in address order, for bytes given twice.
  struct DataOrder {
    // Past the data of the records that came in order: a record that
    // starts there or above gives no byte twice. Above every address while
    // each record is looked up in covered_ instead.
    std::uint64_t inOrderEnd = 0;
    std::uint32_t highestOther = 0;  // of the others
    bool givenTwiceReported = false;
  };
  // Lines of one kind, and the first of them, for a warning that quotes it.
  struct CountedLines {
    std::size_t count = 0;
    std::size_t line = 0;   // the first one's number
    std::size_t start = 0;  // and where it stands in the text
    std::size_t end = 0;
    void Note(std::size_t lineNumber, Line at) {
      if (count++ == 0) *this = {1, lineNumber, at.start, at.end};
    }
    std::string_view In(std::string_view text) const { return text.substr(start, end - start); }
  };
  // What one line leaves for the next; Examine keeps a copy in registers.
  struct State {
    std::size_t next = 0;        // where the next line to look at starts
    std::size_t lineNumber = 0;  // of the line looked at last
    AddressBase base;
    std::uint32_t start = 0;
    std::size_t startLine = 0;  // of the start record in force; 0 while none
    FirstTooLong tooLong[3];  // for S1, S2 and S3
    DataOrder order;
    std::size_t endLine = 0;      // of the first type 01 record; 0 while none
    std::size_t dataRecords = 0;  // before the end record
    std::size_t recordsAfterEnd = 0;
    std::size_t firstAfterEnd = 0;
    // Lines before the end record that hold no record, which the records
    // laid out again leave out; under --records-only every line that is
    // not a record, after the end record too.
    CountedLines leftOut;
    // Lines before the end record that hold no record and are not blank.
    CountedLines notRecords;
    std::size_t linesWithoutRecord = 0;  // before the end record
  };
  // The data addresses that the options leave within reach before the
  // offset moves them; empty (lowest above highest) when none are.
  struct AddressWindow {
    std::uint32_t lowest = 0;
    std::uint32_t highest = 0xFFFFFFFF;
  };

  OutputOptions options_;
  AddressWindow window_;
  std::size_t mostDataRecords_ = SIZE_MAX;
  State state_;
  std::vector<ResumePoint> resumePoints_{ResumePoint{}};
  std::optional<Error> fault_;
  // The addresses given, as disjoint runs first -> end; built only once a
  // record went back.
  std::map<std::uint64_t, std::uint64_t> covered_;
  // The line still coming in holds no line end up to here, and no stop byte
  // up to clearTo_.
  std::size_t unendedFrom_ = 0;
  std::size_t clearTo_ = 0;
  bool stillComing_ = false;  // the text looked at is not complete
  std::size_t stopAt_ = std::string_view::npos;
  std::optional<std::optional<std::uint64_t>> endMarkStop_;  // from NoteEndMarkStop

  static std::uint32_t HighestInOrder(std::uint64_t inOrderEnd) {
    if (inOrderEnd == 0 || inOrderEnd == kEveryRecord) return 0;
    return static_cast<std::uint32_t>(inOrderEnd - 1);
  }

  std::optional<Error> TooLong(AddressWidth width) const {
    const FirstTooLong& first = state_.tooLong[AddressBytes(width) - 2];
    if (first.line == 0) return std::nullopt;
    return FaultAtLine(first.line, "data record of " + std::to_string(first.byteCount) +
                                       " bytes does not fit an S" + RecordType(width) +
                                       " record (" + std::to_string(MaxDataBytes(width)) +
                                       " at most)");
  }

  // A data record that starts below the end of the data before it: whether
  // its bytes were given already, warned about once. The first such record
  // builds the set of addresses from `before`, the text before its line.
  [[gnu::noinline]] DataOrder GoneBack(DataOrder order, std::string_view before,
                                       std::size_t lineNumber, std::uint32_t first,
                                       std::uint32_t last, unsigned byteCount,
                                       const std::function<void(const Warning&)>& warn) {
    order.highestOther = std::max(order.highestOther, last);
    if (order.givenTwiceReported || byteCount == 0) return order;
    if (covered_.empty()) {
      order.highestOther = std::max(order.highestOther, HighestInOrder(order.inOrderEnd));
      // The records so far came in order, so none of them overlaps another.
      ForEachDataRecord(before, [&](std::uint32_t from, unsigned bytes, std::size_t, AddressBase) {
        AddCovered(covered_, from, from + (bytes - 1));
      });
    }
    // Once the warning is given, no record goes to the set.
    order.inOrderEnd = kEveryRecord;
    const auto again = AddCovered(covered_, first, last);
    if (!again) return order;
    order.givenTwiceReported = true;
    order.inOrderEnd = 0;
    covered_.clear();
    // The first record that gave it, by where it stands.
    std::size_t earlier = before.size();
    ForEachDataRecord(before, [&](std::uint32_t from, unsigned bytes, std::size_t at, AddressBase) {
      if (from <= *again && *again - from < bytes) earlier = std::min(earlier, at);
    });
    warn(WarningAtLine(lineNumber, "data for " + AddressText(*again) +
                                       " was given before, at line " +
                                       std::to_string(LineNumberAt(before, earlier)) +
                                       "; a loader keeps the later bytes"));
    return order;
  }

  // Why the start address that the output's end record carries cannot be.
  std::optional<Error> StartRefusal(const OutputForm& form) const {
    if (!form.hasEndRecord && !form.addEndRecord) return std::nullopt;
    const State& s = state_;
    if (!options_.start && s.startLine == 0) return std::nullopt;
    if (!options_.start && !MovedAddress(s.start, options_.offset)) {
      return FaultAtLine(s.startLine, "the offset moves start address " + AddressText(s.start) +
                                          (options_.offset < 0 ? " below address 0"
                                                               : " past the 32-bit address space"));
    }
    if (form.start <= HighestAddress(form.width)) return std::nullopt;
    // The start of --start stands on no line.
    return FaultAtLine(options_.start ? 0 : s.startLine,
                       "start address " + AddressText(form.start) +
                           (options_.start ? " of --start" : "") + " does not fit an S" +
                           RecordType(form.width, true) + " record (" +
                           AddressText(HighestAddress(form.width)) + " at most)");
  }

  [[gnu::noinline]] void WarnOfEndMark(std::size_t markLine,
                                       const std::function<void(const Warning&)>& warn) const {
    const std::optional<std::uint64_t>& after = *endMarkStop_;
    warn(WarningAtLine(markLine,
                       "a 0x1A (end of text) ends the input here; " +
                           (after ? BytesText(*after) + " after it are not read"
                                  : "what comes after it is not read")));
  }

  void WarnOfLinesNotRecords(std::string_view text,
                             const std::function<void(const Warning&)>& warn) const {
    const State& s = state_;
    const CountedLines& lines = options_.recordsOnly || options_.recordBytes != 0 ? s.leftOut
                                                                                  : s.notRecords;
    if (lines.count == 0) return;
    const std::string first = QuotedStart(lines.In(text));
    const std::string many = std::to_string(lines.count);
    if (options_.recordsOnly) {
      warn(WarningAtLine(lines.line, lines.count == 1
                                         ? "a line is not a record (" + first + "); it is left out"
                                         : many + " lines are not records (the first: " + first +
                                               "); they are left out"));
    } else if (options_.recordBytes != 0) {
      const std::string what = lines.count == 1
                                   ? "a line that holds no record is"
                                   : many + " lines that hold no record (the first here) are";
      warn(WarningAtLine(lines.line, what + " left out, as the data is written again in " +
                                         "records of " + BytesText(options_.recordBytes)));
    } else {
      warn(WarningAtLine(lines.line, lines.count == 1
                                         ? "a line before the end record is not a record (" +
                                               first + "); it is copied as it stands"
                                         : many +
                                               " lines before the end record are not records "
                                               "(the first: " +
                                               first + "); they are copied as they stand"));
    }
  }

  // The look at the whole text once it is complete; an end mark stands on
  // `markLine`.
  void Finish(std::string_view text, std::size_t markLine,
              const std::function<void(const Warning&)>& warn) {
    State& s = state_;
    // Lines, not all blank, and not one record: no Intel HEX file, perhaps
    // one converted already, as its first line that is not blank shows.
    if (s.endLine == 0 && s.linesWithoutRecord == s.lineNumber && s.notRecords.count > 0) {
      fault_ = FaultAtLine(0, std::string("no Intel HEX record in the file") +
                                  (HoldsSRecord(s.notRecords.In(text))
                                       ? "; it holds S-records already"
                                       : ""));
      return;
    }
    WarnOfLinesNotRecords(text, warn);
    // What follows the end mark may hold the rest of the records.
    if (s.endLine == 0 && endMarkStop_) WarnOfEndMark(markLine, warn);
    if (s.endLine == 0 && options_.start) {
      warn(WarningAtLine(s.lineNumber,
                         "the input has no end record (type 01); the output ends "
                         "with one for the start address of --start"));
    } else if (s.endLine == 0 && s.startLine != 0) {
      // --start takes the address the output is to carry: the offset moves it.
      const std::optional<std::uint32_t> moved = MovedAddress(s.start, options_.offset);
      warn(WarningAtLine(
          s.lineNumber,
          "the input has no end record (type 01), so the output has "
          "none and cannot carry the start address " +
              AddressText(s.start) + " of line " + std::to_string(s.startLine) +
              (moved ? "; give --start=0x" + AddressText(*moved) + " to end the output with it"
                     : std::string())));
    } else if (s.endLine == 0) {
      warn(WarningAtLine(s.lineNumber,
                         "the input has no end record (type 01), so the output has none"));
    } else if (s.recordsAfterEnd > 0) {
      const bool one = s.recordsAfterEnd == 1;
      const char* const what = options_.recordsOnly ? (one ? ") is left out" : ") are left out")
                               : one                ? ") is left as it stands"
                                                    : ") are left as they stand";
      warn(WarningAtLine(s.firstAfterEnd,
                         std::to_string(s.recordsAfterEnd) + (one ? " record" : " records") +
                             " after the end record (line " + std::to_string(s.endLine) + what));
    }
  }

  // The fault at a line, which stops the look: always false. The steps that
  // make messages stay out of the loops over the lines.
  [[gnu::noinline]] bool Refuse(std::size_t lineNumber, std::string message) {
    fault_ = FaultAtLine(lineNumber, std::move(message));
    return false;
  }

  [[gnu::always_inline]] bool TakeDataRecord(State& s, const HexRecord& record,
                                             std::uint16_t address, std::string_view before,
                                             const std::function<void(const Warning&)>& warn) {
    std::uint32_t last = 0;
    // A base and an address that Places accepts do not wrap; an empty
    // record moves the end past its address, which costs at most a look at
    // the set later.
    const std::uint32_t first = s.base.Base() + address;
    if (!s.base.Places(address, record.byteCount, last) || first < window_.lowest ||
        last > window_.highest || ++s.dataRecords > mostDataRecords_) [[unlikely]] {
      return RefuseDataRecord(s, address, record.byteCount);
    }
    if (record.byteCount > MaxDataBytes(AddressWidth::kS3)) [[unlikely]] {
      for (unsigned bytes = 2; bytes <= 4; ++bytes) {
        FirstTooLong& tooLong = s.tooLong[bytes - 2];
        if (tooLong.line == 0 && record.byteCount > MaxDataBytes(AddressWidth{bytes})) {
          tooLong = {s.lineNumber, record.byteCount};
        }
      }
    }
    if (first >= s.order.inOrderEnd) [[likely]] {
      s.order.inOrderEnd = std::uint64_t{last} + 1;
    } else {
      s.order = GoneBack(s.order, before, s.lineNumber, first, last, record.byteCount, warn);
    }
    return true;
  }

  [[gnu::noinline]] static void WarnOfStart(const State& s, std::uint32_t start,
                                            const std::function<void(const Warning&)>& warn) {
    warn(WarningAtLine(s.lineNumber, "start address " + AddressText(start) + " replaces " +
                                         AddressText(s.start) + " of line " +
                                         std::to_string(s.startLine) + "; the last one counts"));
  }

  // Why TakeDataRecord refuses a data record, asked again out of its loop.
  [[gnu::noinline]] bool RefuseDataRecord(const State& s, std::uint16_t address,
                                          unsigned byteCount) {
    std::uint32_t last = 0;
    // Under a segment base, which leaves every record below 4 GiB, the
    // record crosses 64 KiB: some readers wrap the offset there and others
    // run on past it, and a record that needs either answer is refused.
    if (!s.base.Places(address, byteCount, last)) {
      return Refuse(s.lineNumber,
                    s.base.Segmented()
                        ? "data record crosses a 64 KiB boundary under a type 02 segment base"
                        : "data record runs past the 32-bit address space");
    }
    const std::uint32_t first = s.base.Base() + address;
    if (first >= window_.lowest && last <= window_.highest) {
      return Refuse(s.lineNumber, "data record " + std::to_string(s.dataRecords) +
                                      " is more than an S6 record counts (" +
                                      std::to_string(kMostCountedRecords) + " at most)");
    }
    if (std::int64_t{first} + options_.offset < 0) {
      return Refuse(s.lineNumber, "the offset moves the data record below address 0");
    }
    const std::optional<std::uint32_t> movedLast = MovedAddress(last, options_.offset);
    if (!movedLast) {
      return Refuse(s.lineNumber, "the offset moves the data record past the 32-bit address space");
    }
    const AddressWidth width = options_.width.value_or(AddressWidth::kS3);
    return Refuse(s.lineNumber, "data record ending at " + AddressText(*movedLast) +
                                    " does not fit an S" + RecordType(width) + " record (" +
                                    AddressText(HighestAddress(width)) + " at most)");
  }

  // A line before the end record that the fast path did not take, from
  // s.next; a wrong checksum is warned about before what the record does.
  [[gnu::noinline]] bool LookAtLine(State& s, std::string_view lines,
                                    const std::function<void(const Warning&)>& warn) {
    const auto [line, colon] = LineAt(lines, s.next);
    if (!EnterLine(s, lines, line)) return false;
    if (colon == std::string_view::npos) {
      ++s.linesWithoutRecord;
      if (!std::all_of(lines.begin() + static_cast<std::ptrdiff_t>(line.start),
                       lines.begin() + static_cast<std::ptrdiff_t>(line.end), IsBlank)) {
        s.notRecords.Note(s.lineNumber, line);
      }
      if (options_.recordBytes != 0 || options_.recordsOnly) s.leftOut.Note(s.lineNumber, line);
      return true;
    }
    const std::string_view recordText = lines.substr(colon, line.end - colon);
    ostrel::Result<HexRecord> read = ReadHexRecord(recordText);
    if (!read) return Refuse(s.lineNumber, std::move(read.error().message));
    const std::size_t recordEnd = colon + read->Length();
    const std::size_t length = line.end - line.start;
    std::optional<std::string> stray =
        StrayText(lines.substr(line.start, colon - line.start), "before the colon", length);
    if (!stray) {
      stray =
          StrayText(lines.substr(recordEnd, line.end - recordEnd), "after the checksum", length);
    }
    if (stray) return Refuse(s.lineNumber, std::move(*stray));
    const std::uint8_t carried = HexPairValue(recordText, read->ChecksumAt());
    if (carried != read->expectedChecksum &&
        !TakeWrongChecksum(s, carried, read->expectedChecksum, warn)) {
      return false;
    }
    return TakeKind(s, *read, RecordAddress(recordText), recordText, lines.substr(0, line.start),
                    warn);
  }

  // Moves the look onto `line`; false when the line stops it. On a text
  // still coming in a 0x1A leaves the line to the complete look, its first
  // stop byte noted; a 0x00 or 0x1E refuses it. Up to clearTo_ it was searched.
  bool EnterLine(State& s, std::string_view lines, Line line) {
    const std::size_t from = std::clamp(clearTo_, line.start, line.end);
    const char* const chars = lines.data() + from;
    const std::size_t size = line.end - from;
    if (stillComing_ && std::memchr(chars, kEndMark, size) != nullptr) {
      stopAt_ = from + FirstStopByte(chars, size);
      return false;
    }
    s.next = line.next;
    ++s.lineNumber;
    // A 0x00 once cut the text short; the console takes a 0x1E for a line end.
    const std::size_t at = FirstStopByte(chars, size, {'\0', kEolChar});
    if (at == size) return true;
    if (chars[at] == '\0') return Refuse(s.lineNumber, "byte with code 0 in the text");
    return Refuse(s.lineNumber,
                  "byte with code 1E in the text; inside the program it stands for a line end");
  }

  // A wrong checksum is refused when the data is written again: under
  // checksums computed afresh the fault would not reach the loader.
  [[gnu::noinline]] bool TakeWrongChecksum(const State& s, std::uint8_t carried,
                                           std::uint8_t expected,
                                           const std::function<void(const Warning&)>& warn) {
    const std::string wrong = "checksum " + HexByteText(carried) + " does not match the record (" +
                              HexByteText(expected) + " expected)";
    if (options_.recordBytes == 0) {
      warn(WarningAtLine(s.lineNumber, wrong));
      return true;
    }
    return Refuse(s.lineNumber, wrong + "; the data is written again in records of " +
                                    BytesText(options_.recordBytes) + ", which would hide it");
  }

  [[gnu::always_inline]] bool TakeKind(State& s, const HexRecord& record, std::uint16_t address,
                                       std::string_view recordText, std::string_view before,
                                       const std::function<void(const Warning&)>& warn) {
    switch (record.type) {
      case kDataRecord:
        return TakeDataRecord(s, record, address, before, warn);
      case kEndRecord:
        // It ends the records. Without a type 03 or 05 record its own
        // address, when not 0, is the start address, as old tools wrote it.
        s.endLine = s.lineNumber;
        if (s.startLine == 0 && address != 0) {
          s.start = address;
          s.startLine = s.lineNumber;
        }
        return false;
      case kSegmentBaseRecord:
      case kLinearBaseRecord:
        s.base.Set(record.type, AddressRecordValue(recordText, record));
        break;
      case kSegmentStartRecord:
      case kLinearStartRecord: {
        // The last start record counts.
        const std::uint32_t start =
            StartAddress(record.type, AddressRecordValue(recordText, record));
        if (s.startLine != 0 && start != s.start) WarnOfStart(s, start, warn);
        s.start = start;
        s.startLine = s.lineNumber;
        break;
      }
    }
    return true;
  }

  // The lines before the end record, from s.next: the fast path first.
  template <bool (*Sum)(const char*, std::size_t, unsigned&)>
  [[gnu::always_inline]] void LookAtLines(State& s, std::string_view lines,
                                          const std::function<void(const Warning&)>& warn) {
    RecordLine line;
    while (s.next < lines.size()) {
      const std::size_t start = s.next;
      // The mapped text comes from memory as the look first meets it.
      __builtin_prefetch(lines.data() + std::min(start + 1024, lines.size() - 1));
      if (AcceptRecordLine<Sum>(lines, start, line)) [[likely]] {
        s.next = line.next;
        ++s.lineNumber;
        const std::string_view recordText = lines.substr(start, line.length);
        if (line.sum != 0) [[unlikely]] {
          const std::uint8_t carried = HexPairValue(recordText, line.record.ChecksumAt());
          if (!TakeWrongChecksum(s, carried, static_cast<std::uint8_t>(carried - line.sum),
                                 warn)) {
            return;
          }
        }
        if (!TakeKind(s, line.record, RecordAddress(recordText), recordText,
                      std::string_view(lines.data(), start), warn)) {
          return;
        }
        continue;
      }
      if (!LookAtLine(s, lines, warn)) return;
    }
  }

#if OSTREL_AVX2
  // The whole loop compiled for AVX2, the scan inlined into it, so that the
  // scan's constants are made once, not for every line.
  [[gnu::target("avx2"), gnu::flatten]] void LookAtLinesAvx2(
      State& s, std::string_view lines, const std::function<void(const Warning&)>& warn) {
    LookAtLines<SumDigitPairsAvx2>(s, lines, warn);
  }
#endif

  void Examine(std::string_view text, bool complete,
               const std::function<void(const Warning&)>& warn) {
    if (fault_) return;
    if (!complete && stopAt_ != std::string_view::npos) return;
    State s = state_;
    std::string_view lines = text;
    stillComing_ = !complete;
    std::size_t unended = text.size();  // where the line still coming in starts
    if (!complete) {
      // Only ended lines, searched from what came since the last look, so
      // that a line that grows over many looks is searched once.
      const std::size_t from = std::max(s.next, unendedFrom_);
      if (from >= text.size()) return;
      const std::size_t ended = EndedLinesEnd(text, from);
      if (ended == 0) {
        unendedFrom_ = text.size();
        NoteStopByte(text, from);
        return;
      }
      lines = text.substr(0, ended);
      unended = ended;
    }
    // Inlined, so that the state stays in registers from line to line.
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
    // After the end record a line is looked at for stop bytes and records.
    while (s.endLine != 0 && !fault_ && s.next < lines.size()) {
      const Line line = LineAt(lines, s.next).first;
      if (!EnterLine(s, lines, line)) break;
      std::size_t at = line.start;
      while (at < line.end && IsBlank(lines[at])) ++at;
      if (at < line.end && lines[at] == ':') {
        if (s.recordsAfterEnd++ == 0) s.firstAfterEnd = s.lineNumber;
      } else if (options_.recordsOnly) {
        s.leftOut.Note(s.lineNumber, line);
      }
    }
    state_ = s;
    if (!complete && !fault_ && stopAt_ == std::string_view::npos) {
      NoteStopByte(text, unended);
    }
    const bool lastLineEnded = text.empty() || IsLineEnd(text.back());
    if (fault_) {
      // A record that the end mark cut short, on the unended last line, where
      // the fault stands (s.next is its end): the warning says why.
      if (complete && endMarkStop_ && s.endLine == 0 && !lastLineEnded &&
          s.next == text.size()) {
        WarnOfEndMark(fault_->line, warn);
      }
      return;
    }
    NoteResumePoint();
    // The end mark stands after the last line end, or on the unended last line.
    if (complete) Finish(text, lastLineEnded ? s.lineNumber + 1 : s.lineNumber, warn);
  }

  bool TakePlainRun(const PlainDataRun& run, std::size_t from, std::size_t to) {
    State& s = state_;
    if (fault_ || s.endLine != 0 || s.next != from) return false;
    // The run's records are in order under each base: only each span's
    // first is measured against the data before it.
    std::uint64_t inOrderEnd = s.order.inOrderEnd;
    std::uint64_t lowest = UINT64_MAX;
    for (const auto& [span, base] : {std::pair{run.underBaseBefore, std::uint64_t{s.base.Base()}},
                                     std::pair{run.underOwnBases, std::uint64_t{0}}}) {
      if (span.end == 0) continue;
      if (base + span.first < inOrderEnd) return false;
      lowest = std::min(lowest, base + span.first);
      inOrderEnd = base + span.end;
    }
    // A record out of reach, or one past the count, is refused at its line.
    if (lowest != UINT64_MAX && (lowest < window_.lowest || inOrderEnd - 1 > window_.highest)) {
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

  // The first stop byte on the line still coming in, from `from` on.
  void NoteStopByte(std::string_view text, std::size_t from) {
    const std::size_t at = from + FirstStopByte(text.data() + from, text.size() - from);
    if (at < text.size()) {
      stopAt_ = at;
    } else {
      clearTo_ = text.size();
    }
  }

  void NoteResumePoint() {
    if (state_.next <= resumePoints_.back().at) return;
    resumePoints_.push_back({state_.next, {state_.base, state_.endLine != 0}});
  }

  RecordsChecked Result() const {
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
    // Records laid out again hold at most 250 bytes, which every width
    // takes. The fault at the earlier line counts, one at no line first; no
    // two stand on one line.
    std::optional<Error> tooLong = options_.recordBytes == 0 ? TooLong(form.width) : std::nullopt;
    std::optional<Error> other = fault_ ? fault_ : StartRefusal(form);
    const bool tooLongFirst = tooLong && (!other || tooLong->line < other->line);
    checked.fault = tooLongFirst ? std::move(tooLong) : std::move(other);
    return checked;
  }
};

RecordChecker::RecordChecker(const OutputOptions& options)
    : look_(std::make_unique<Look>(options)) {}
RecordChecker::~RecordChecker() = default;

void RecordChecker::Examine(std::string_view text, bool complete,
                            const std::function<void(const Warning&)>& warn) {
  look_->Examine(text, complete, warn);
}

bool RecordChecker::TakePlainRun(const PlainDataRun& run, std::size_t from, std::size_t to) {
  return look_->TakePlainRun(run, from, to);
}

void RecordChecker::NoteEndMarkStop(std::optional<std::uint64_t> bytesAfter) {
  look_->endMarkStop_ = bytesAfter;
}

bool RecordChecker::Faulted() const { return look_->fault_.has_value(); }
std::size_t RecordChecker::StopByteAt() const { return look_->stopAt_; }
std::size_t RecordChecker::LookedAt() const { return look_->state_.next; }

const std::vector<ResumePoint>& RecordChecker::ResumePoints() const { return look_->resumePoints_; }

RecordsChecked RecordChecker::Result() const { return look_->Result(); }

}  // namespace ostrel

#include "conversion/record_rewriting.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "conversion/hex_record.h"
#include "text/bounded_text.h"
#include "text/number_conversion.h"

namespace ostrel {
namespace {

// The longest record that is ever rewritten, an end record that claims 255
// data bytes, and one more place for its terminator.
constexpr std::size_t kRecordBufferSize = 11 + 2 * 255 + 1;

// Kept without terminators: a bounded text that fills its array counts whole.
constexpr char kS1Type[] = {'S', '1'};
constexpr char kS9Record[] = {'S', '9', '0', '3', '0', '0', '0', '0', 'F', 'C'};

// A line of the text: [start, end) with end at the EolChar or the text's end.
struct Line {
  std::size_t start;
  std::size_t end;
};

// Calls visit(line, colon) for each line, colon being npos when the line holds
// no record. Only the first colon of a line starts a record: the record runs
// to the line end.
template <typename Visit>
void ForEachLine(std::string_view text, Visit&& visit) {
  const char* base = text.data();
  std::size_t start = 0;
  while (start < text.size()) {
    const void* eol = std::memchr(base + start, kEolChar, text.size() - start);
    const std::size_t end =
        eol ? static_cast<std::size_t>(static_cast<const char*>(eol) - base) : text.size();
    const void* colon = std::memchr(base + start, ':', end - start);
    const std::size_t colonAt = colon
        ? static_cast<std::size_t>(static_cast<const char*>(colon) - base)
        : std::string_view::npos;
    if (!visit(Line{start, end}, colonAt)) return;
    start = end + 1;
  }
}

enum class PairAdjustment { kPlus3, kMinus4 };

// Reads the two digits at `at`, adjusts their value and writes it back as
// two upper-case digits, a leading blank becoming "0". A byte count grows by
// 3; a checksum drops by 4 modulo 256, because an S-record checksum is the
// ones' complement of a sum that is 3 higher than the Intel one's.
void AdjustDigitPair(std::span<char> text, std::size_t at, PairAdjustment adjustment) {
  char hexField[2] = {text[at], text[at + 1]};
  std::uint16_t fieldValue = 0;
  bool parseOk = false;
  ParseNumber(hexField, 16, fieldValue, parseOk);
  if (adjustment == PairAdjustment::kPlus3) {
    fieldValue = static_cast<std::uint16_t>(fieldValue + 3);
  } else if (fieldValue < 4) {
    fieldValue = static_cast<std::uint16_t>(256 - (4 - fieldValue));
  } else {
    fieldValue = static_cast<std::uint16_t>(fieldValue - 4);
  }
  FormatNumber(fieldValue, 16, hexField, 2);
  if (hexField[0] == ' ') hexField[0] = '0';
  text[at] = hexField[0];
  text[at + 1] = hexField[1];
}

// Rewrites one record, held as a bounded text of exactly its own length
// plus a terminator, and returns the length of the result.
std::size_t RewriteRecord(std::span<char> record, const HexRecord& fields) {
  if (fields.type == kEndRecord) {
    SetTextLength(record, 0);
    InsertText(kS9Record, record, 0);
    return TextLength(record);
  }
  // :LLAAAATTDD..CC  ->  S1NNAAAADD..CC
  DeleteText(record, 7, 2);  // the record type goes
  AdjustDigitPair(record, 1, PairAdjustment::kPlus3);
  DeleteText(record, 0, 1);  // the colon goes
  InsertText(kS1Type, record, 0);
  AdjustDigitPair(record, 8 + 2 * std::size_t{fields.byteCount}, PairAdjustment::kMinus4);
  return TextLength(record);
}

}  // namespace

std::optional<LineFault> CheckRecords(std::string_view text,
                                      const std::function<void(const LineFault&)>& warn) {
  const void* zero = std::memchr(text.data(), '\0', text.size());
  const std::size_t zeroAt = zero
      ? static_cast<std::size_t>(static_cast<const char*>(zero) - text.data())
      : text.size();

  std::optional<LineFault> fault;
  std::size_t lineNumber = 0;
  ForEachLine(text, [&](Line line, std::size_t colon) {
    ++lineNumber;
    if (zeroAt < line.end) {
      fault = LineFault{lineNumber, "byte with code 0 in the text"};
      return false;
    }
    if (colon == std::string_view::npos) return true;
    const std::string_view recordText = text.substr(colon, line.end - colon);
    HexRecord record;
    std::uint8_t expected = 0;
    auto problem = LocateHexRecord(recordText, record);
    if (!problem) problem = VerifyHexDigits(recordText, record, expected);
    if (problem) {
      fault = LineFault{lineNumber, std::move(problem->message)};
      return false;
    }
    const std::uint8_t carried = HexPairValue(recordText, record.ChecksumAt());
    if (carried != expected) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      warn(LineFault{lineNumber, std::string("checksum ") + kHex[carried >> 4] +
                                     kHex[carried & 15] + " does not match the record (" +
                                     kHex[expected >> 4] + kHex[expected & 15] + " expected)"});
    }
    return true;
  });
  return fault;
}

void RewriteRecords(std::string_view text, TextSink& out) {
  std::array<char, kRecordBufferSize> buffer;
  // Text that passes through is gathered and written in one piece.
  std::size_t pending = 0;
  ForEachLine(text, [&](Line line, std::size_t colon) {
    HexRecord record;
    if (colon == std::string_view::npos || LocateHexRecord(text.substr(colon, line.end - colon), record)) {
      return true;
    }
    out.Write(text.substr(pending, colon - pending));
    const std::size_t length = record.Length();
    std::memcpy(buffer.data(), text.data() + colon, length);
    buffer[length] = '\0';
    const std::span<char> recordText(buffer.data(), length + 1);
    out.Write(std::string_view(buffer.data(), RewriteRecord(recordText, record)));
    // Whatever follows a data record's checksum on its line stays; an end
    // record is replaced up to its line end.
    pending = record.type == kEndRecord ? line.end : colon + length;
    return true;
  });
  out.Write(text.substr(pending));
}

}  // namespace ostrel

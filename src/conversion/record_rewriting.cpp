#include "conversion/record_rewriting.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "conversion/hex_record.h"
#include "text/bounded_text.h"

namespace ostrel {
namespace {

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
    // Records mostly start their lines; then there is no colon to look for.
    std::size_t colonAt = start;
    if (start == end || base[start] != ':') {
      const void* colon = std::memchr(base + start, ':', end - start);
      colonAt = colon ? static_cast<std::size_t>(static_cast<const char*>(colon) - base)
                      : std::string_view::npos;
    }
    if (!visit(Line{start, end}, colonAt)) return;
    start = end + 1;
  }
}

// Gathers the converted text and hands it to the sink in large pieces, so
// the sink is called rarely and each record is rewritten where it is written.
class ChunkedWriter {
 public:
  explicit ChunkedWriter(TextSink& sink) : sink_(sink), chunk_(kChunkSize) {}

  void Append(std::string_view chars) {
    if (chars.size() > kChunkSize - used_) {
      Flush();
      if (chars.size() >= kChunkSize) {
        sink_.Write(chars);
        return;
      }
    }
    std::memcpy(chunk_.data() + used_, chars.data(), chars.size());
    used_ += chars.size();
  }

  // Room for `size` characters (at most a record's worth) at the end of the
  // chunk; Commit then keeps the first `used` of them.
  std::span<char> Room(std::size_t size) {
    if (size > kChunkSize - used_) Flush();
    return {chunk_.data() + used_, size};
  }
  void Commit(std::size_t used) { used_ += used; }

  void Flush() {
    if (used_ > 0) sink_.Write(std::string_view(chunk_.data(), used_));
    used_ = 0;
  }

 private:
  static constexpr std::size_t kChunkSize = 64 * 1024;
  TextSink& sink_;
  std::vector<char> chunk_;
  std::size_t used_ = 0;
};

enum class PairAdjustment { kPlus3, kMinus4 };

// Adjusts the value of the two (checked) digits at `at` and writes it back
// as two upper-case digits. A byte count grows by 3; a checksum drops by 4
// modulo 256, because an S-record checksum is the ones' complement of a sum
// that is 3 higher than the one the Intel checksum completes to 0.
void AdjustDigitPair(std::span<char> text, std::size_t at, PairAdjustment adjustment) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const unsigned value = HexPairValue(std::string_view(text.data(), text.size()), at);
  const unsigned adjusted = (adjustment == PairAdjustment::kPlus3 ? value + 3 : value + 256 - 4) & 0xFF;
  text[at] = kHex[adjusted >> 4];
  text[at + 1] = kHex[adjusted & 15];
}

// Turns a data record's head without its colon, "LLAAAATT", held as a
// bounded text of its own length plus room for one more character and a
// terminator, into the head of an S1 record, "S1NNAAAA". The data digits
// that follow move unchanged, so they never need to enter it.
std::size_t RewriteDataHead(std::span<char> head) {
  DeleteText(head, 6, 2);  // the record type goes
  AdjustDigitPair(head, 0, PairAdjustment::kPlus3);
  InsertText(kS1Type, head, 0);
  return TextLength(head);
}

// An end record, held as a bounded text of its own length plus a
// terminator, becomes the fixed S9 record.
std::size_t RewriteEndRecord(std::span<char> record) {
  SetTextLength(record, 0);
  InsertText(kS9Record, record, 0);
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
      warn(LineFault{lineNumber, "checksum " + HexByteText(carried) +
                                     " does not match the record (" + HexByteText(expected) +
                                     " expected)"});
    }
    return true;
  });
  return fault;
}

void RewriteRecords(std::string_view text, TextSink& sink) {
  ChunkedWriter out(sink);
  // Text that passes through is gathered and written in one piece.
  std::size_t pending = 0;
  ForEachLine(text, [&](Line line, std::size_t colon) {
    HexRecord record;
    if (colon == std::string_view::npos ||
        LocateHexRecord(text.substr(colon, line.end - colon), record)) {
      return true;
    }
    out.Append(text.substr(pending, colon - pending));
    const std::size_t length = record.Length();
    // The record is rewritten where it is written, with room for a terminator.
    const std::span<char> room = out.Room(length + 1);
    if (record.type == kEndRecord) {
      std::memcpy(room.data(), text.data() + colon, length);
      room[length] = '\0';
      out.Commit(RewriteEndRecord(room));
      // Whatever followed its checksum on the line goes with it.
      pending = line.end;
      return true;
    }
    constexpr std::size_t kHeadLength = 9;  // ":LLAAAATT"
    // The colon is not taken over: "S1" takes its place and the type's.
    std::memcpy(room.data(), text.data() + colon + 1, kHeadLength - 1);
    room[kHeadLength - 1] = '\0';
    const std::size_t headLength = RewriteDataHead(room.first(kHeadLength + 1));
    const std::size_t digits = length - kHeadLength;  // the data and the checksum
    std::memcpy(room.data() + headLength, text.data() + colon + kHeadLength, digits);
    AdjustDigitPair(room, headLength + digits - 2, PairAdjustment::kMinus4);
    out.Commit(headLength + digits);
    // Whatever follows the checksum on the line stays.
    pending = colon + length;
    return true;
  });
  out.Append(text.substr(pending));
  out.Flush();
}

}  // namespace ostrel

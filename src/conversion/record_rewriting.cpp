// The rewrite pass: each record is rewritten where it is written.
#include "conversion/record_rewriting.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "conversion/hex_record.h"
#include "conversion/s_record_fields.h"
#include "conversion/text_lines.h"

namespace ostrel {
namespace {

// Gathers the converted text and hands it to the sink in large pieces, so
// the sink is called rarely and each record is rewritten where it is written.
class ChunkedWriter {
 public:
  explicit ChunkedWriter(TextSink& sink) : sink_(sink), chunk_(kChunkSize) {}

  void Append(std::string_view chars) {
    if (chars.empty()) return;  // most records have nothing before their colon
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

}  // namespace

void RewriteRecords(std::string_view text, TextSink& sink, const OutputForm& form) {
  ChunkedWriter out(sink);
  const EndRecordText endRecord = MakeEndRecord(form);
  AddressBase base;
  DataRecordWriter dataRecords(form.width);
  // Text that passes through is gathered and written in one piece.
  std::size_t pending = 0;
  // A record's line ends after the record: what followed its checksum, and
  // what stood before its colon, are blanks at most and are dropped. The
  // line end goes with the record, and one is written when the text ended
  // without it.
  auto endLine = [&](Line line) {
    pending = line.end < text.size() ? line.end + 1 : line.end;
  };
  ForEachLine(text, [&](Line line, std::size_t colon) {
    HexRecord record;
    if (colon == std::string_view::npos) return true;
    const std::string_view recordText = text.substr(colon, line.end - colon);
    if (!PlaceCheckedRecord(recordText, record)) return true;
    out.Append(text.substr(pending, line.start - pending));
    const std::size_t length = record.Length();
    switch (record.type) {
      case kDataRecord:
        break;
      case kEndRecord: {
        const std::span<char> room = out.Room(std::max(length, endRecord.size()) + 2);
        std::memcpy(room.data(), recordText.data(), length);
        room[length] = '\0';
        std::size_t written = RewriteEndRecord(room, endRecord);
        room[written++] = kEolChar;
        out.Commit(written);
        endLine(line);
        // The end record ends the records: the rest passes through.
        return false;
      }
      case kSegmentBaseRecord:
      case kLinearBaseRecord:
        base.Set(record.type, AddressRecordValue(recordText, record));
        dataRecords.SetBase(base.Base());
        [[fallthrough]];
      default:
        // No line of its own.
        endLine(line);
        return true;
    }
    // Room for the longest head a record's own head can become, a
    // terminator and the line end.
    const std::span<char> room = out.Room(length + kHeadGrowth + 2);
    std::size_t written = dataRecords.Write(recordText.substr(0, length), room.data());
    room[written++] = kEolChar;
    out.Commit(written);
    endLine(line);
    return true;
  });
  out.Append(text.substr(pending));
  out.Flush();
}

}  // namespace ostrel

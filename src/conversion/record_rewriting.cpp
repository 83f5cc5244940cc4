// The rewrite pass: each record is rewritten where it is written.
#include "conversion/record_rewriting.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "conversion/added_records.h"
#include "conversion/hex_record.h"
#include "conversion/s_record_fields.h"
#include "conversion/text_lines.h"
#include "interfaces/text_piece.h"
#include "scans/byte_search.h"
#include "text/line_end.h"

namespace ostrel {
namespace {

// How far ahead of the record being rewritten the text is asked for: some
// fifty lines, which a record's rewriting takes long enough to fetch.
constexpr std::size_t kRewritePrefetchDistance = 2048;

// Gathers the converted text and hands it to the sink in large pieces, so
// the sink is called rarely and each record is rewritten where it is
// written: in the sink's own memory when it lends some, so that the text is
// never copied on its way.
class PieceWriter {
 public:
  // `dropped`: the text that would pass through is left out (--records-only).
  PieceWriter(TextSink& sink, LineEnds lineEnds, bool dropped)
      : sink_(sink), lineEnds_(lineEnds), dropped_(dropped) {}

  // The sink wants no more: nothing more is handed to it.
  bool Stopped() const { return stopped_; }

  // Text that passes through, whole lines with the file's line ends (CR
  // LF, a lone CR or a lone LF); each becomes the output's line end.
  void Append(std::string_view chars) {
    // Most records have nothing before their colon.
    if (chars.empty() || stopped_ || dropped_) return;
    const std::string_view lineEnd = lineEnds_ == LineEnds::kDisk ? "\r\n" : "\n";
    while (!chars.empty()) {
      if (piece_.size() - used_ < 2) {
        Flush();
        Hold();
      }
      char* const to = piece_.data() + used_;
      const std::size_t room = piece_.size() - used_;
      const std::size_t run = FindLineEnd(chars.data(), std::min(chars.size(), room));
      std::memcpy(to, chars.data(), run);
      used_ += run;
      if (run == chars.size()) return;
      if (run == room) {  // the piece is full
        chars.remove_prefix(run);
        continue;
      }
      if (piece_.size() - used_ < lineEnd.size()) {  // the line end goes into the next one
        chars.remove_prefix(run);
        continue;
      }
      std::memcpy(to + run, lineEnd.data(), lineEnd.size());
      used_ += lineEnd.size();
      chars.remove_prefix(AfterLineEnd(chars, run));
    }
  }

  // Room for `size` characters (at most a record's worth) at the end of the
  // piece; Commit then keeps the first `used` of them.
  std::span<char> Room(std::size_t size) {
    if (size > piece_.size() - used_) {
      Flush();
      Hold();
    }
    return {piece_.data() + used_, size};
  }
  void Commit(std::size_t used) { used_ += used; }

  // Ends the line of a record that was written into `room`: the line end
  // goes at `at`, and the piece keeps everything up to it.
  void CommitLine(std::span<char> room, std::size_t at) {
    if (lineEnds_ == LineEnds::kDisk) room[at++] = '\r';
    room[at++] = '\n';
    Commit(at);
  }

  // A piece with nothing in it yet is kept for the next text.
  void Flush() {
    if (used_ == 0) return;
    Write(std::string_view(piece_.data(), used_));
    used_ = 0;
    piece_ = {};
  }

 private:
  void Write(std::string_view chars) {
    if (stopped_) return;
    sink_.Write(chars);
    stopped_ = sink_.Stopped();
  }

  // A piece to fill: the sink's, or else the writer's own.
  void Hold() {
    if (!piece_.empty()) return;
    piece_ = sink_.LendPiece();
    if (!piece_.empty()) return;
    // Left uninitialised: a short text touches little of it.
    if (!own_) own_.reset(new char[kTextPieceSize]);
    piece_ = {own_.get(), kTextPieceSize};
  }

  TextSink& sink_;
  const LineEnds lineEnds_;
  const bool dropped_;
  std::span<char> piece_;  // empty until text comes, and after each Flush
  std::unique_ptr<char[]> own_;
  std::size_t used_ = 0;
  bool stopped_ = false;
};

}  // namespace

void RewriteRecords(std::string_view text, TextSink& sink, const OutputForm& form,
                    LineEnds lineEnds, const RewriteState& from) {
  PieceWriter out(sink, lineEnds, form.recordsOnly);
  if (from.afterEnd) {
    out.Append(text);
    out.Flush();
    return;
  }
  const EndRecordText endRecord = MakeEndRecord(form);
  AddressBase base = from.base;
  DataRecordWriter dataRecords(form.width);
  // The offset moves each record's address, and so is part of its base.
  dataRecords.SetBase(base.Base() + form.offset);
  // Text that passes through is gathered and written in one piece.
  std::size_t pending = 0;
  // A record's line ends after the record: what followed its checksum, and
  // what stood before its colon, are blanks at most and are dropped. The
  // line end goes with the record, and one is written when the text ended
  // without it.
  auto endLine = [&](Line line) {
    pending = line.next;
  };
  auto rewriteLine = [&](Line line, std::size_t colon) {
    if (out.Stopped()) return false;
    if (colon == std::string_view::npos) return true;
    const std::string_view recordText = text.substr(colon, line.end - colon);
    const Result<HexRecord> read = ReadHexRecord(recordText);
    if (!read) return true;
    const HexRecord& record = *read;
    out.Append(text.substr(pending, line.start - pending));
    const std::size_t length = record.Length();
    switch (record.type) {
      case kDataRecord:
        break;
      case kEndRecord: {
        if (form.count) {
          // The count comes after the last data record, on a line of its own.
          const std::span<char> countRoom = out.Room(kLongestCountRecord + 2);
          out.CommitLine(countRoom, FormatCountRecord(*form.count, countRoom.data()));
        }
        const std::span<char> room = out.Room(std::max(length, endRecord.size()) + 3);
        std::memcpy(room.data(), recordText.data(), length);
        room[length] = '\0';
        out.CommitLine(room, RewriteEndRecord(room, endRecord));
        endLine(line);
        // The end record ends the records: the rest passes through.
        return false;
      }
      case kSegmentBaseRecord:
      case kLinearBaseRecord:
        base.Set(record.type, AddressRecordValue(recordText, record));
        dataRecords.SetBase(base.Base() + form.offset);
        [[fallthrough]];
      default:
        // No line of its own.
        endLine(line);
        return true;
    }
    // Room for the longest head a record's own head can become, a
    // terminator and the line end.
    const std::span<char> room = out.Room(length + kHeadGrowth + 3);
    out.CommitLine(room, dataRecords.Write(recordText.substr(0, length), room.data()));
    endLine(line);
    return true;
  };
  std::size_t start = 0;
  bool more = true;
  while (more && start < text.size()) {
    // Mostly a data record alone on its line: the line end is where its
    // count puts it, and the copy finds an earlier one. Anything else is
    // found line by line.
    const char* const chars = text.data();
    // The text was checked long before and has left the caches; asked for
    // ahead, it is there when its records are rewritten.
    __builtin_prefetch(chars + std::min(start + kRewritePrefetchDistance, text.size() - 1));
    HexRecord record;
    std::uint16_t address = 0;
    std::uint8_t sum = 0;
    std::size_t end = 0;
    if (!out.Stopped() &&
        AcceptRecordLine<DigitsChecked>(text, start, record, address, sum, end)) {
      if (record.type == kDataRecord) {
        if (pending < start) {
          out.Append(text.substr(pending, start - pending));
          pending = start;
        }
        const std::span<char> room = out.Room(record.Length() + kHeadGrowth + 3);
        std::size_t written = 0;
        if (dataRecords.WriteWhole(chars + start, record.byteCount, room.data(), written)) {
          out.CommitLine(room, written);
          start = pending = AfterLineEnd(text, end);
          continue;
        }
      }
    }
    ForEachLine(
        text,
        [&](Line line, std::size_t colon) {
          more = rewriteLine(line, colon);
          start = line.next;
          return false;
        },
        start);
  }
  out.Append(text.substr(pending));
  out.Flush();
}

}  // namespace ostrel

// The rewrite pass: each record is rewritten where it is written.
#include "conversion/record_rewriting.h"

#include <algorithm>
#include <cstring>

#include "conversion/hex_record.h"
#include "conversion/s_records.h"
#include "scans/byte_search.h"
#include "text/line_end.h"

namespace ostrel {

// How far ahead of the record being rewritten the text is asked for: some
// fifty lines, which a record's rewriting takes long enough to fetch.
constexpr std::size_t kRewritePrefetchDistance = 2048;

void PieceWriter::Append(std::string_view chars) {
  // Most records have nothing before their colon.
  if (chars.empty() || stopped_ || dropped_) return;
  const std::string_view lineEnd = LineEndText(lineEnds_);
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
    // A full piece, or a line end that goes into the next one.
    if (run == room || room - run < lineEnd.size()) {
      chars.remove_prefix(run);
      continue;
    }
    std::memcpy(to + run, lineEnd.data(), lineEnd.size());
    used_ += lineEnd.size();
    chars.remove_prefix(AfterLineEnd(chars, run));
  }
}

void PieceWriter::Line(std::string_view record) {
  const std::span<char> room = Room(record.size() + 2);
  std::memcpy(room.data(), record.data(), record.size());
  CommitLine(room, record.size());
}

void PieceWriter::Flush() {
  if (used_ == 0) return;
  if (!stopped_) {
    sink_.Write(std::string_view(piece_.data(), used_));
    stopped_ = sink_.Stopped();
  }
  used_ = 0;
}

void PieceWriter::Hold() {
  if (!piece_.empty()) return;
  // Left uninitialised: a short text touches little of it.
  if (!own_) own_.reset(new char[kTextPieceSize]);
  piece_ = {own_.get(), kTextPieceSize};
}

void RewriteRecords(std::string_view text, TextSink& sink, const OutputForm& form,
                    LineEnds lineEnds, const RewriteState& from) {
  PieceWriter out(sink, lineEnds, form.recordsOnly);
  AddressBase base = from.base;
  DataRecordWriter dataRecords(form.width);
  // The offset moves each record's address, and so is part of its base.
  dataRecords.SetBase(base.Base() + form.offset);
  // Text that passes through waits from here to be written in one piece.
  std::size_t pending = 0;
  // Writes the record at `colon` in place of its line: what stood around
  // it there is blanks at most, and is dropped.
  auto take = [&](const HexRecord& record, std::size_t lineStart, std::size_t colon,
                  std::size_t next) {
    if (out.Stopped()) return Took::kStop;
    // The text was checked long before and has left the caches; asked for
    // ahead, it is there when its records are rewritten.
    const std::size_t ahead = std::min(lineStart + kRewritePrefetchDistance, text.size() - 1);
    __builtin_prefetch(text.data() + ahead);
    out.Append(text.substr(pending, lineStart - pending));
    pending = next;
    switch (record.type) {
      case kDataRecord: {
        const std::span<char> room = out.Room(record.Length() + kHeadGrowth + 2);
        const std::size_t length =
            dataRecords.Write(text.data() + colon, record.byteCount, room.data());
        if (length == 0) {
          // A line end inside: the record is read again from its line.
          pending = lineStart;
          return Took::kAsLine;
        }
        out.CommitLine(room, length);
        return Took::kNext;
      }
      case kEndRecord:
        // The count comes after the last data record, on a line of its own.
        if (form.count) out.Line(CountRecord(*form.count));
        out.Line(EndRecord(form));
        // The end record ends the records: the rest passes through.
        return Took::kStop;
      case kSegmentBaseRecord:
      case kLinearBaseRecord:
        base.Set(record.type, AddressRecordValue(text.substr(colon, record.Length()), record));
        dataRecords.SetBase(base.Base() + form.offset);
        return Took::kNext;
      default:  // no line of its own
        return Took::kNext;
    }
  };
  // Past the end record all passes through.
  if (!from.afterEnd) WalkRecords(text, 0, take);
  out.Append(text.substr(pending));
  out.Flush();
}

}  // namespace ostrel

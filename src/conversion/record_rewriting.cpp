// The rewrite pass: each record is rewritten where it is written.
#include "conversion/record_rewriting.h"

#include <algorithm>
#include <cstring>

#include "conversion/hex_record.h"
#include "conversion/s_records.h"
#include "conversion/text_lines.h"
#include "scans/byte_search.h"
#include "text/line_end.h"

namespace ostrel {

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

// A piece with nothing in it yet is kept for the next text.
void PieceWriter::Flush() {
  if (used_ == 0) return;
  if (!stopped_) {
    sink_.Write(std::string_view(piece_.data(), used_));
    stopped_ = sink_.Stopped();
  }
  used_ = 0;
  piece_ = {};  // a lent piece is the sink's now
}

void PieceWriter::Hold() {
  if (!piece_.empty()) return;
  piece_ = sink_.LendPiece();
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
  // A record's line ends after the record: what stood before its colon,
  // and what followed its checksum, are blanks at most and are dropped.
  auto rewriteLine = [&](Line line, std::size_t colon) {
    if (out.Stopped()) return false;
    if (colon == std::string_view::npos) return true;
    const std::string_view recordText = text.substr(colon, line.end - colon);
    const Result<HexRecord> read = ReadHexRecord(recordText);
    if (!read) return true;
    out.Append(text.substr(pending, line.start - pending));
    pending = line.next;
    switch (read->type) {
      case kDataRecord: {
        const std::span<char> room = out.Room(read->Length() + kHeadGrowth + 2);
        out.CommitLine(room, dataRecords.Write(recordText.data(), read->byteCount, room.data()));
        return true;
      }
      case kEndRecord:
        // The count comes after the last data record, on a line of its own.
        if (form.count) out.Line(CountRecord(*form.count));
        out.Line(EndRecord(form));
        // The end record ends the records: the rest passes through.
        return false;
      case kSegmentBaseRecord:
      case kLinearBaseRecord:
        base.Set(read->type, AddressRecordValue(recordText, *read));
        dataRecords.SetBase(base.Base() + form.offset);
        return true;
      default:  // no line of its own
        return true;
    }
  };
  const char* const chars = text.data();
  std::size_t start = 0;
  bool more = !from.afterEnd;  // past the end record all passes through
  RecordLine read;
  while (more && start < text.size()) {
    // The text was checked long before and has left the caches; asked for
    // some fifty lines ahead, it is there when their records are rewritten.
    __builtin_prefetch(chars + std::min(start + 2048, text.size() - 1));
    // Mostly a data record alone on its line: the line end is where its
    // count puts it, and the copy finds an earlier one. Anything else is
    // read line by line.
    if (!out.Stopped() && AcceptRecordLine<DigitsChecked>(text, start, read) &&
        read.record.type == kDataRecord) {
      if (pending < start) {
        out.Append(text.substr(pending, start - pending));
        pending = start;
      }
      const std::span<char> room = out.Room(read.record.Length() + kHeadGrowth + 2);
      // Mostly 16 data bytes: a count known here makes the copy fixed moves.
      const std::size_t length =
          read.record.byteCount == 16
              ? dataRecords.WriteWhole(chars + start, 16, room.data())
              : dataRecords.WriteWhole(chars + start, read.record.byteCount, room.data());
      if (length > 0) {
        out.CommitLine(room, length);
        start = pending = read.next;
        continue;
      }
    }
    const auto [line, colon] = LineAt(text, start);
    more = rewriteLine(line, colon);
    start = line.next;
  }
  out.Append(text.substr(pending));
  out.Flush();
}

}  // namespace ostrel

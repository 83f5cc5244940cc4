// The data written again in records of a chosen length.
#include "conversion/record_layout.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <queue>
#include <span>

#include "conversion/added_records.h"
#include "conversion/hex_record.h"
#include "conversion/s_record_fields.h"
#include "conversion/text_lines.h"
#include "interfaces/part_runner.h"
#include "interfaces/text_piece.h"
#include "scans/byte_search.h"
#include "scans/hex_digits.h"
#include "text/line_end.h"

namespace ostrel {
namespace {

using Piece = RecordLayout::Piece;

// Calls data(piece, base) for each data record that holds bytes, under
// the base in force at it, in the text's order, from the line or the
// record at `from`, under `base`, up to the first type 01 record. Returns
// where that record's line starts, or the text's end without one. Meant
// for text the check accepted; on any other it stays inside `text`.
template <typename Data>
std::size_t WalkDataRecords(std::string_view text, Data&& data, std::size_t from = 0,
                            std::uint32_t base = 0) {
  const char* const chars = text.data();
  const std::size_t size = text.size();
  // What a record does; false at the end record.
  auto take = [&](const HexRecord& record, std::size_t colon) __attribute__((always_inline)) {
    switch (record.type) {
      case kDataRecord:
        if (record.byteCount > 0) {
          const std::uint16_t own = RecordAddress(text.substr(colon, 7));
          data(Piece{base + own, record.byteCount, colon + 9}, base);
        }
        return true;
      case kEndRecord:
        return false;
      case kSegmentBaseRecord:
      case kLinearBaseRecord: {
        // As AddressBase sets it; the check placed every record under it.
        const std::uint32_t value = AddressRecordValue(text.substr(colon, record.Length()), record);
        base = record.type == kSegmentBaseRecord ? value << 4 : value << 16;
        return true;
      }
      default:
        return true;
    }
  };
  std::size_t start = from;
  while (start < size) {
    // Mostly a record alone on its line: its count says where the line ends.
    HexRecord record;
    std::uint16_t address = 0;
    std::uint8_t sum = 0;
    std::size_t end = 0;
    if (AcceptRecordLine<DigitsChecked>(text, start, record, address, sum, end)) {
      if (!take(record, start)) return start;
      start = AfterLineEnd(text, end);
      continue;
    }
    const std::size_t lineEnd = start + FindLineEnd(chars + start, size - start);
    const void* colon = std::memchr(chars + start, ':', lineEnd - start);
    if (colon != nullptr) {
      const std::size_t colonAt = static_cast<std::size_t>(static_cast<const char*>(colon) - chars);
      const Result<HexRecord> read = ReadHexRecord(text.substr(colonAt, lineEnd - colonAt));
      if (read && !take(*read, colonAt)) return start;
    }
    start = lineEnd < size ? AfterLineEnd(text, lineEnd) : lineEnd;
  }
  return size;
}

// The records that runs of contiguous output addresses make, one record
// for each multiple of the length that a run touches.
class RecordCounter {
 public:
  explicit RecordCounter(unsigned recordBytes) : recordBytes_(recordBytes) {}
  void Add(std::uint64_t first, std::uint64_t end) {
    if (first != runEnd_) {
      Close();
      runFirst_ = first;
    }
    runEnd_ = end;
  }
  // Ends the run so far, and adds `records` of runs after it.
  void AddRecords(std::uint64_t records) {
    Close();
    count_ += records;
  }
  std::uint64_t Count() {
    Close();
    return count_;
  }

 private:
  void Close() {
    if (runEnd_ > runFirst_) count_ += (runEnd_ - 1) / recordBytes_ - runFirst_ / recordBytes_ + 1;
    runFirst_ = runEnd_ = 0;
  }
  const unsigned recordBytes_;
  std::uint64_t runFirst_ = 0;
  std::uint64_t runEnd_ = 0;
  std::uint64_t count_ = 0;
};

// Writes each record where it goes, into pieces of kTextPieceSize
// characters handed to the sink whole (the sink's own memory when it lends
// some): the head once a record starts, the data digits as they come,
// copied in upper case, and the count and checksum once it is complete.
class RecordWriter {
 public:
  RecordWriter(TextSink& sink, AddressWidth width, LineEnds lineEnds, unsigned recordBytes)
      : sink_(sink),
        type_(static_cast<char>('0' + AddressBytes(width) - 1)),
        addressBytes_(AddressBytes(width)),
        recordBytes_(recordBytes) {
    // Held in two characters, both always stored: a record then ends
    // without a branch on the kind of line end.
    const std::string_view lineEnd = LineEndText(lineEnds);
    std::memcpy(lineEnd_.data(), lineEnd.data(), lineEnd.size());
    lineEndLength_ = lineEnd.size();
  }

  bool Stopped() const { return stopped_; }

  // `length` bytes from the output address `first`, their digits at
  // `digits`. `wholeSum` is the sum of those bytes when a whole record's
  // checksum gives it, negative when they must be summed.
  void Add(std::uint64_t first, const char* digits, std::uint32_t length, int wholeSum) {
    if (held_ > 0 && first != next_) WriteHeld();
    while (length > 0) {
      if (held_ == 0 && !Start(first)) return;
      const std::uint32_t take =
          static_cast<std::uint32_t>(std::min<std::uint64_t>(length, blockEnd_ - first));
      const std::size_t size = 2 * std::size_t{take};
      CopyDigitsUpperCase(record_ + dataAt_ + 2 * std::size_t{held_}, digits, size);
      if (take == length && wholeSum >= 0) {
        sum_ += static_cast<unsigned>(wholeSum);
      } else {
        SumDigitPairs(digits, size, sum_);
        wholeSum = -1;  // the rest is a part too
      }
      held_ += take;
      first += take;
      digits += size;
      length -= take;
      next_ = first;
      if (first == blockEnd_) WriteHeld();
    }
  }

  void Finish() {
    if (held_ > 0) WriteHeld();
    if (used_ > 0 && !stopped_) sink_.Write({piece_.data(), used_});
    used_ = 0;
  }

 private:
  static constexpr std::size_t kRoom = kLongestSRecord + 2;

  // The head of a record at `first`, with room for the rest; false once the
  // sink stopped.
  bool Start(std::uint64_t first) {
    if (piece_.size() - used_ < kRoom) NewPiece();
    if (stopped_) return false;
    // After a full record the next multiple is the length on; only after a
    // gap is it found by a division.
    blockEnd_ = first == blockEnd_ ? first + recordBytes_ : (first / recordBytes_ + 1) * recordBytes_;
    record_ = piece_.data() + used_;
    // The type and the address; the count and the checksum wait.
    record_[0] = 'S';
    record_[1] = type_;
    sum_ = 0;
    for (unsigned i = 0; i < addressBytes_; ++i) {
      const unsigned byte = static_cast<unsigned>(first >> (8 * (addressBytes_ - 1 - i))) & 0xFF;
      std::memcpy(record_ + 4 + 2 * i, kByteDigits[byte].data(), 2);
      sum_ += byte;
    }
    dataAt_ = 4 + 2 * addressBytes_;
    return true;
  }

  void WriteHeld() {
    const unsigned count = addressBytes_ + held_ + 1;
    std::memcpy(record_ + 2, kByteDigits[count].data(), 2);
    std::size_t length = dataAt_ + 2 * std::size_t{held_};
    std::memcpy(record_ + length, kByteDigits[~(sum_ + count) & 0xFF].data(), 2);
    length += 2;
    record_[length] = lineEnd_[0];
    record_[length + 1] = lineEnd_[1];
    used_ += length + lineEndLength_;
    held_ = 0;
  }

  void NewPiece() {
    if (used_ > 0 && !stopped_) {
      sink_.Write({piece_.data(), used_});
      stopped_ = sink_.Stopped();
    }
    used_ = 0;
    piece_ = sink_.LendPiece();
    if (piece_.size() >= kRoom) return;
    if (!own_) own_.reset(new char[kTextPieceSize]);
    piece_ = {own_.get(), kTextPieceSize};
  }

  TextSink& sink_;
  const char type_;
  const unsigned addressBytes_;
  const unsigned recordBytes_;
  std::array<char, 2> lineEnd_{};
  std::size_t lineEndLength_ = 1;
  char* record_ = nullptr;    // the record being made, in piece_
  std::size_t dataAt_ = 0;    // where its data digits start
  std::uint32_t held_ = 0;    // its data bytes so far
  unsigned sum_ = 0;          // of its address and data bytes
  std::uint64_t next_ = 0;    // the output address after them
  std::uint64_t blockEnd_ = 0;  // the multiple of the length it ends before
  std::span<char> piece_;
  std::unique_ptr<char[]> own_;
  std::size_t used_ = 0;
  bool stopped_ = false;
};

// Where a record's bytes were first in the sweep: the one found later in
// the text wins.
struct Covering {
  std::size_t digitsAt;
  std::uint64_t end;
  std::uint32_t address;
  bool operator<(const Covering& other) const { return digitsAt < other.digitsAt; }
};

}  // namespace

// What the plan finds in a stretch of the text, [from, to) under the base
// in force at `from`, looked at apart from the rest.
struct RecordLayout::Stretch {
  std::size_t records = 0;        // data records that hold bytes
  bool inAddressOrder = true;     // none starts below the end of the one before
  std::uint64_t firstAddress = 0; // the first one's, and past the last one's data
  std::uint64_t addressesEnd = 0;
  // The runs of contiguous output addresses: the first, the last, and the
  // records of those between them.
  std::uint64_t firstRun[2] = {0, 0};
  std::uint64_t lastRun[2] = {0, 0};
  std::uint64_t recordsBetween = 0;
  bool oneRun = true;
  // Where shares may start: the first record, which starts a record of the
  // output if the stretch before ends short of it or it starts at a
  // multiple, and records after it that do, `spacing` apart or more.
  Share first{0, 0};
  std::vector<Share> shareStarts;
  std::size_t dataEnd = 0;  // where the end record's line starts, or `to`
};

RecordLayout::Stretch RecordLayout::PlanStretch(std::size_t from, std::size_t to,
                                                std::uint32_t base, std::size_t spacing) const {
  Stretch stretch;
  std::uint64_t runEnd = 0;
  std::uint64_t run[2] = {0, 0};
  std::size_t lastStart = from;
  stretch.dataEnd = WalkDataRecords(
      text_.substr(0, to),
      [&](const Piece& piece, std::uint32_t pieceBase) __attribute__((always_inline)) {
        const std::uint64_t first = static_cast<std::uint64_t>(piece.address + offset_);
        const std::uint64_t end = first + piece.length;
        const std::size_t colon = piece.digitsAt - 9;
        if (stretch.records++ == 0) {
          stretch.firstAddress = piece.address;
          stretch.first = {colon, pieceBase};
          run[0] = first;
        } else {
          if (piece.address < stretch.addressesEnd) stretch.inAddressOrder = false;
          if (first != runEnd) {
            // A gap ends the run.
            if (stretch.oneRun) {
              stretch.firstRun[0] = run[0];
              stretch.firstRun[1] = run[1];
              stretch.oneRun = false;
            } else {
              stretch.recordsBetween += (run[1] - 1) / recordBytes_ - run[0] / recordBytes_ + 1;
            }
            run[0] = first;
          }
          // A share may start at a record that starts a record of the
          // output: after a gap, or at a multiple of the length.
          if (colon - lastStart >= spacing && (first != runEnd || first % recordBytes_ == 0)) {
            stretch.shareStarts.push_back({colon, pieceBase});
            lastStart = colon;
          }
        }
        stretch.addressesEnd = std::uint64_t{piece.address} + piece.length;
        run[1] = runEnd = end;
      },
      from, base);
  if (stretch.oneRun) {
    stretch.firstRun[0] = run[0];
    stretch.firstRun[1] = run[1];
  } else {
    stretch.lastRun[0] = run[0];
    stretch.lastRun[1] = run[1];
  }
  return stretch;
}

RecordLayout::RecordLayout(std::string_view text, unsigned recordBytes, std::int64_t offset,
                           std::size_t shareSize, std::span<const ResumePoint> points,
                           PartRunner* parts)
    : text_(text), recordBytes_(std::clamp(recordBytes, 1u, kMostRecordBytes)), offset_(offset) {
  // Stretches from the points the check left, before the end record, a
  // handful for each thread.
  struct Start {
    std::size_t at;
    std::uint32_t base;
  };
  std::vector<Start> starts{{0, 0}};
  if (parts != nullptr && parts->Width() > 1) {
    const std::size_t least = std::max(shareSize, text.size() / (4 * parts->Width()));
    for (const ResumePoint& point : points) {
      if (point.at >= text.size() || point.state.afterEnd) break;
      if (point.at - starts.back().at >= least) starts.push_back({point.at, point.state.base.Base()});
    }
  }
  std::vector<Stretch> stretches(starts.size());
  auto plan = [&](std::size_t i) {
    const std::size_t to = i + 1 < starts.size() ? starts[i + 1].at : text.size();
    // Places closer than the shares, so that each share ends soon after
    // its size: the memory for its text is had for that much.
    stretches[i] =
        PlanStretch(starts[i].at, to, starts[i].base, std::max<std::size_t>(shareSize / 8, 1));
  };
  if (starts.size() > 1) {
    parts->RunParts(starts.size(), plan);
  } else {
    plan(0);
  }

  // The stretches joined in order: the runs that meet across them merge.
  RecordCounter counter(recordBytes_);
  std::uint64_t addressesEnd = 0;
  std::uint64_t outputEnd = 0;
  std::size_t records = 0;
  dataEnd_ = text.size();
  for (std::size_t i = 0; i < stretches.size(); ++i) {
    const Stretch& stretch = stretches[i];
    const std::size_t to = i + 1 < starts.size() ? starts[i + 1].at : text.size();
    if (stretch.records > 0) {
      if (!stretch.inAddressOrder || (records > 0 && stretch.firstAddress < addressesEnd)) {
        inAddressOrder_ = false;
      }
      const std::uint64_t first = stretch.firstRun[0];
      if (stretch.first.at - shares_.back().at >= shareSize &&
          (first != outputEnd || first % recordBytes_ == 0)) {
        shares_.push_back(stretch.first);
      }
      for (const Share& start : stretch.shareStarts) {
        if (start.at - shares_.back().at >= shareSize) shares_.push_back(start);
      }
      counter.Add(stretch.firstRun[0], stretch.firstRun[1]);
      if (!stretch.oneRun) {
        counter.AddRecords(stretch.recordsBetween);
        counter.Add(stretch.lastRun[0], stretch.lastRun[1]);
      }
      records += stretch.records;
      addressesEnd = stretch.addressesEnd;
      outputEnd = stretch.oneRun ? stretch.firstRun[1] : stretch.lastRun[1];
    }
    if (stretch.dataEnd < to) {
      dataEnd_ = stretch.dataEnd;
      break;
    }
  }
  if (inAddressOrder_) {
    recordCount_ = counter.Count();
    return;
  }
  records_.reserve(records);
  WalkDataRecords(text.substr(0, dataEnd_),
                  [&](const Piece& piece, std::uint32_t) { records_.push_back(piece); });
  std::sort(records_.begin(), records_.end(), [](const Piece& a, const Piece& b) {
    return a.address != b.address ? a.address < b.address : a.digitsAt < b.digitsAt;
  });
  // Shares of the sorted records: each starts at a record that no record
  // before it covers, and that starts a record of the output.
  shares_.assign(1, Share{0, 0});
  std::uint64_t coveredEnd = 0;
  std::size_t sinceShare = 0;  // about the text the share's records take
  for (std::size_t i = 0; i < records_.size(); ++i) {
    const Piece& record = records_[i];
    const std::uint64_t first = static_cast<std::uint64_t>(record.address + offset_);
    if (sinceShare >= shareSize && record.address >= coveredEnd &&
        (record.address != coveredEnd || first % recordBytes_ == 0)) {
      shares_.push_back({i, 0});
      sinceShare = 0;
    }
    sinceShare += 12 + 2 * std::size_t{record.length};
    coveredEnd = std::max(coveredEnd, std::uint64_t{record.address} + record.length);
  }
  RecordCounter sorted(recordBytes_);
  for (std::size_t share = 0; share < shares_.size(); ++share) {
    ForEachPiece(share, [&](const Piece& piece) {
      const std::uint64_t first = static_cast<std::uint64_t>(piece.address + offset_);
      sorted.Add(first, first + piece.length);
    });
  }
  recordCount_ = sorted.Count();
}

template <typename Visit>
void RecordLayout::ForEachPiece(std::size_t share, Visit&& visit) const {
  if (inAddressOrder_) {
    const std::size_t end = share + 1 < shares_.size() ? shares_[share + 1].at : dataEnd_;
    WalkDataRecords(
        text_.substr(0, end),
        [&](const Piece& piece, std::uint32_t) __attribute__((always_inline)) { visit(piece); },
        shares_[share].at, shares_[share].base);
    return;
  }
  // A sweep up the addresses of the share's records: of the records that
  // hold the address reached, the one latest in the text gives its bytes,
  // up to where it ends or a record starts.
  const std::size_t end = share + 1 < shares_.size() ? shares_[share + 1].at : records_.size();
  std::priority_queue<Covering> covering;
  std::size_t next = shares_[share].at;
  std::uint64_t at = 0;
  while (next < end || !covering.empty()) {
    if (covering.empty()) at = records_[next].address;
    while (next < end && records_[next].address <= at) {
      const Piece& record = records_[next++];
      covering.push({record.digitsAt, std::uint64_t{record.address} + record.length, record.address});
    }
    while (!covering.empty() && covering.top().end <= at) covering.pop();
    if (covering.empty()) continue;
    const Covering& top = covering.top();
    std::uint64_t to = top.end;
    if (next < end) to = std::min<std::uint64_t>(to, records_[next].address);
    visit(Piece{static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(to - at),
                top.digitsAt + 2 * static_cast<std::size_t>(at - top.address)});
    at = to;
  }
}

void RecordLayout::WriteShare(std::size_t share, TextSink& sink, AddressWidth width,
                              LineEnds lineEnds) const {
  RecordWriter writer(sink, width, lineEnds, recordBytes_);
  const char* const chars = text_.data();
  ForEachPiece(share, [&](const Piece& piece) __attribute__((always_inline)) {
    if (writer.Stopped()) return;
    const char* const digits = chars + piece.digitsAt;
    // A whole record, which the check found right, carries the sum of its
    // bytes in its checksum: the count, the address, the type 00 and the
    // data sum to 0 with it.
    int wholeSum = -1;
    const std::string_view head(digits - 9, 9);
    if (head[0] == ':' && HexPairValue(head, 1) == piece.length) {
      const std::size_t checksumAt = 2 * std::size_t{piece.length};
      const unsigned carried = HexPairValue(std::string_view(digits, checksumAt + 2), checksumAt);
      wholeSum = static_cast<int>(
          (0x400 - piece.length - HexPairValue(head, 3) - HexPairValue(head, 5) - carried) & 0xFF);
    }
    writer.Add(static_cast<std::uint64_t>(piece.address + offset_), digits, piece.length,
               wholeSum);
  });
  writer.Finish();
}

void RecordLayout::Write(TextSink& sink, AddressWidth width, LineEnds lineEnds) const {
  for (std::size_t share = 0; share < shares_.size() && !sink.Stopped(); ++share) {
    WriteShare(share, sink, width, lineEnds);
  }
}

}  // namespace ostrel

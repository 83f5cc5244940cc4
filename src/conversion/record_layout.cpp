// The data written again in records of a chosen length.
#include "conversion/record_layout.h"

#include <algorithm>
#include <queue>

#include "conversion/hex_record.h"
#include "conversion/s_records.h"
#include "conversion/text_lines.h"
#include "scans/hex_digits.h"
#include "text/line_end.h"

namespace ostrel {
namespace {

using DataBytes = RecordLayout::DataBytes;

// Calls data(bytes, base) for each data record that holds bytes, under
// the base in force at it, in the text's order, from the line or the
// record at `from`, under `base`, up to the first type 01 record. Returns
// where that record's line starts, or the text's end without one. Meant
// for text the check accepted; on any other it stays inside `text`.
template <typename Data>
std::size_t WalkDataRecords(std::string_view text, Data&& data, std::size_t from = 0,
                            std::uint32_t base = 0) {
  // What a record does; false at the end record.
  auto take = [&](const HexRecord& record, std::size_t colon) __attribute__((always_inline)) {
    switch (record.type) {
      case kDataRecord:
        if (record.byteCount > 0) {
          const std::uint16_t own = RecordAddress(text.substr(colon, 7));
          data(DataBytes{base + own, record.byteCount, colon + 9}, base);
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
  bool more = true;
  RecordLine read;
  while (more && start < text.size()) {
    // Mostly a record alone on its line: its count says where the line ends.
    if (AcceptRecordLine<DigitsChecked>(text, start, read)) {
      if (!take(read.record, start)) return start;
      start = read.next;
      continue;
    }
    const auto [line, colon] = LineAt(text, start);
    if (colon != std::string_view::npos) {
      const Result<HexRecord> read = ReadHexRecord(text.substr(colon, line.end - colon));
      more = !read || take(*read, colon);
    }
    if (more) start = line.next;
  }
  return more ? text.size() : start;
}

// Makes each record where it is written: the data digits as they come,
// copied in upper case, and its other fields once it is complete.
class RecordWriter {
 public:
  RecordWriter(PieceWriter& out, AddressWidth width, unsigned recordBytes)
      : out_(out), addressBytes_(AddressBytes(width)), recordBytes_(recordBytes) {}

  // `length` bytes from the output address `first`, their digits at
  // `digits`.
  void Add(std::uint64_t first, const char* digits, std::uint32_t length) {
    if (held_ > 0 && first != std::uint64_t{address_} + held_) WriteHeld();
    while (length > 0) {
      if (held_ == 0) {
        record_ = out_.Room(kLongestSRecord + 2);
        // After a full record the next multiple is the length on; only
        // after a gap is it found by a division.
        blockEnd_ = first == blockEnd_ ? first + recordBytes_
                                       : (first / recordBytes_ + 1) * recordBytes_;
        address_ = static_cast<std::uint32_t>(first);
        sum_ = 0;
      }
      const std::uint32_t take =
          static_cast<std::uint32_t>(std::min<std::uint64_t>(length, blockEnd_ - first));
      const std::size_t size = 2 * std::size_t{take};
      char* const to = record_.data() + DataDigitsAt(addressBytes_) + 2 * std::size_t{held_};
      CopyDigitsUpperCase(to, digits, size);
      SumDigitPairs(digits, size, sum_);
      held_ += take;
      first += take;
      digits += size;
      length -= take;
      if (first == blockEnd_) WriteHeld();
    }
  }

  void Finish() {
    if (held_ > 0) WriteHeld();
  }

 private:
  void WriteHeld() {
    const auto type = static_cast<char>('0' + addressBytes_ - 1);  // S1, S2 or S3
    out_.CommitLine(record_,
                    CompleteSRecord(record_.data(), type, address_, addressBytes_, held_, sum_));
    held_ = 0;
  }

  PieceWriter& out_;
  const unsigned addressBytes_;
  const unsigned recordBytes_;
  std::span<char> record_;      // the record being made
  std::uint32_t address_ = 0;   // its output address
  std::uint32_t held_ = 0;      // its data bytes so far
  unsigned sum_ = 0;            // of them
  std::uint64_t blockEnd_ = 0;  // the multiple of the length it ends before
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

RecordLayout::RecordLayout(std::string_view text, unsigned recordBytes, std::int64_t offset,
                           std::size_t shareSize)
    : text_(text), recordBytes_(std::clamp(recordBytes, 1u, kMostRecordBytes)), offset_(offset) {
  // The output's records: one for each multiple of the length that a run
  // of contiguous addresses touches, counted as the run ends.
  std::uint64_t runFirst = 0;
  std::uint64_t outputEnd = 0;  // past the run so far
  auto endRun = [&] {
    if (outputEnd <= runFirst) return;
    recordCount_ += (outputEnd - 1) / recordBytes_ - runFirst / recordBytes_ + 1;
  };
  auto count = [&](std::uint64_t first, std::uint64_t end) {
    if (first != outputEnd) {
      endRun();
      runFirst = first;
    }
    outputEnd = end;
  };
  std::size_t records = 0;
  std::uint64_t addressesEnd = 0;  // past the data of the record before
  bool inAddressOrder = true;
  std::size_t shareAt = 0;  // where the last share starts
  auto plan = [&](const DataBytes& bytes, std::uint32_t base) __attribute__((always_inline)) {
    const std::uint64_t first = OutputAddress(bytes.address);
    if (records++ > 0 && bytes.address < addressesEnd) inAddressOrder = false;
    // A share may start at a record that starts a record of the output:
    // after a gap, or at a multiple of the length.
    const std::size_t colon = bytes.digitsAt - 9;
    if (colon - shareAt >= shareSize && (first != outputEnd || first % recordBytes_ == 0)) {
      shares_.push_back({colon, base});
      shareAt = colon;
    }
    count(first, first + bytes.length);
    addressesEnd = std::uint64_t{bytes.address} + bytes.length;
  };
  dataEnd_ = WalkDataRecords(text, plan);
  endRun();
  if (inAddressOrder) return;
  shares_.assign(1, Share{0, 0});
  sorted_.reserve(records);
  WalkDataRecords(text.substr(0, dataEnd_),
                  [&](const DataBytes& bytes, std::uint32_t) { sorted_.push_back(bytes); });
  std::sort(sorted_.begin(), sorted_.end(), [](const DataBytes& a, const DataBytes& b) {
    return a.address != b.address ? a.address < b.address : a.digitsAt < b.digitsAt;
  });
  recordCount_ = runFirst = outputEnd = 0;
  ForEachDataBytes(0, [&](const DataBytes& bytes) {
    const std::uint64_t first = OutputAddress(bytes.address);
    count(first, first + bytes.length);
  });
  endRun();
}

template <typename Visit>
void RecordLayout::ForEachDataBytes(std::size_t share, Visit&& visit) const {
  if (sorted_.empty()) {
    const std::size_t end = share + 1 < shares_.size() ? shares_[share + 1].at : dataEnd_;
    WalkDataRecords(
        text_.substr(0, end),
        [&](const DataBytes& bytes, std::uint32_t) __attribute__((always_inline)) { visit(bytes); },
        shares_[share].at, shares_[share].base);
    return;
  }
  // A sweep up the addresses: of the records that hold the address
  // reached, the one latest in the text gives its bytes, up to where it
  // ends or a record starts.
  std::priority_queue<Covering> covering;
  std::size_t next = 0;
  std::uint64_t at = 0;
  while (next < sorted_.size() || !covering.empty()) {
    if (covering.empty()) at = sorted_[next].address;
    while (next < sorted_.size() && sorted_[next].address <= at) {
      const DataBytes& record = sorted_[next++];
      covering.push({record.digitsAt, std::uint64_t{record.address} + record.length, record.address});
    }
    while (!covering.empty() && covering.top().end <= at) covering.pop();
    if (covering.empty()) continue;
    const Covering& top = covering.top();
    std::uint64_t to = top.end;
    if (next < sorted_.size()) to = std::min<std::uint64_t>(to, sorted_[next].address);
    visit(DataBytes{static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(to - at),
                    top.digitsAt + 2 * static_cast<std::size_t>(at - top.address)});
    at = to;
  }
}

void RecordLayout::WriteShare(std::size_t share, TextSink& sink, AddressWidth width,
                              LineEnds lineEnds) const {
  PieceWriter out(sink, lineEnds);
  RecordWriter writer(out, width, recordBytes_);
  const char* const chars = text_.data();
  ForEachDataBytes(share, [&](const DataBytes& bytes) __attribute__((always_inline)) {
    if (out.Stopped()) return;
    writer.Add(OutputAddress(bytes.address), chars + bytes.digitsAt, bytes.length);
  });
  writer.Finish();
  out.Flush();
}

}  // namespace ostrel

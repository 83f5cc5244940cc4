// The data written again in records of a chosen length.
#include "conversion/record_layout.h"

#include <algorithm>
#include <queue>

#include "conversion/s_records.h"
#include "conversion/text_lines.h"
#include "scans/hex_digits.h"

namespace ostrel {
namespace {

// Makes each record where it is written: the data digits as they come,
// copied in upper case, and its other fields once it is complete.
class RecordWriter {
 public:
  RecordWriter(PieceWriter& out, AddressWidth width, unsigned recordBytes)
      : out_(out), width_(width), recordBytes_(recordBytes) {}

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
      char* const to =
          record_.data() + DataDigitsAt(AddressBytes(width_)) + 2 * std::size_t{held_};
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
    out_.CommitLine(record_, CompleteSRecord(record_.data(), RecordType(width_), address_,
                                             AddressBytes(width_), held_, sum_));
    held_ = 0;
  }

  PieceWriter& out_;
  const AddressWidth width_;
  const unsigned recordBytes_;
  std::span<char> record_;      // the record being made
  std::uint32_t address_ = 0;   // its output address
  std::uint32_t held_ = 0;      // its data bytes so far
  unsigned sum_ = 0;            // of them
  std::uint64_t blockEnd_ = 0;  // the multiple of the length it ends before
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
  auto plan = [&](std::uint32_t address, unsigned length, std::size_t colon,
                  const AddressBase& base) __attribute__((always_inline)) {
    const std::uint64_t first = OutputAddress(address);
    if (records++ > 0 && address < addressesEnd) inAddressOrder = false;
    // A share may start at a record that starts a record of the output:
    // after a gap, or at a multiple of the length.
    if (colon - shareAt >= shareSize && (first != outputEnd || first % recordBytes_ == 0)) {
      shares_.push_back({colon, base});
      shareAt = colon;
    }
    count(first, first + length);
    addressesEnd = std::uint64_t{address} + length;
  };
  dataEnd_ = ForEachDataRecord(text, plan);
  endRun();
  if (inAddressOrder) return;
  shares_.assign(1, Share{});
  sorted_.reserve(records);
  ForEachDataRecord(text.substr(0, dataEnd_),
                    [&](std::uint32_t address, unsigned length, std::size_t colon, AddressBase) {
                      sorted_.push_back({address, length, colon + 9});
                    });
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
    ForEachDataRecord(
        text_.substr(0, end),
        [&](std::uint32_t address, unsigned length, std::size_t colon, const AddressBase&)
            __attribute__((always_inline)) { visit(DataBytes{address, length, colon + 9}); },
        shares_[share].at, shares_[share].base);
    return;
  }
  // A sweep up the addresses: of the records that hold the address
  // reached, the one latest in the text gives its bytes, up to where it
  // ends or a record starts.
  auto earlier = [](const DataBytes& a, const DataBytes& b) { return a.digitsAt < b.digitsAt; };
  std::priority_queue<DataBytes, std::vector<DataBytes>, decltype(earlier)> covering(earlier);
  auto end = [](const DataBytes& bytes) { return std::uint64_t{bytes.address} + bytes.length; };
  std::size_t next = 0;
  std::uint64_t at = 0;
  while (next < sorted_.size() || !covering.empty()) {
    if (covering.empty()) at = sorted_[next].address;
    while (next < sorted_.size() && sorted_[next].address <= at) covering.push(sorted_[next++]);
    while (!covering.empty() && end(covering.top()) <= at) covering.pop();
    if (covering.empty()) continue;
    const DataBytes& top = covering.top();
    std::uint64_t to = end(top);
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

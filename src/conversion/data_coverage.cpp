/*
 * Finds addresses given twice by keeping the covered ones as merged half-open runs, and walks
 * checked text to turn its data records into absolute address ranges. The walk holds the base
 * itself, so lines must come in file order.
 */
#include "conversion/data_coverage.h"

#include <iterator>
#include <string>

#include "conversion/address_space.h"
#include "conversion/hex_record.h"
#include "conversion/text_lines.h"

namespace ostrel {

std::optional<std::uint32_t> CoveredAddresses::Add(std::uint32_t first, std::uint32_t last) {
  // In 64 bits, since a last address of 0xFFFFFFFF ends its run at 0x100000000, which would wrap
  // to 0 in 32.
  const std::uint64_t end = std::uint64_t{last} + 1;
  auto next = runs_.upper_bound(first);  // the first run that starts above `first`
  if (next != runs_.begin()) {
    const auto before = std::prev(next);
    // Runs are disjoint, so only the nearest one starting at or below `first` can hold it. Both
    // overlap tests come before any erase, which keeps a refused range from changing the set.
    if (before->second > first) return first;
  }
  if (next != runs_.end() && next->first < end) return static_cast<std::uint32_t>(next->first);
  std::uint64_t runFirst = first;
  std::uint64_t runEnd = end;
  if (next != runs_.begin()) {
    const auto before = std::prev(next);
    // Adding 0x20 to 0x2F after the run [0x10, 0x20) leaves the single run [0x10, 0x30).
    if (before->second == first) {
      runFirst = before->first;
      runs_.erase(before);
    }
  }
  if (next != runs_.end() && next->first == end) {
    runEnd = next->second;
    runs_.erase(next);
  }
  runs_.emplace(runFirst, runEnd);
  return std::nullopt;
}

void ForEachDataRecord(std::string_view checked,
                       const std::function<void(std::size_t, std::uint32_t, std::uint32_t)>& visit) {
  AddressBase base;
  std::size_t lineNumber = 0;
  ForEachLine(checked, [&](Line line, std::size_t colon) {
    ++lineNumber;
    if (colon == std::string_view::npos) return true;
    const std::string_view recordText = checked.substr(colon, line.end - colon);
    const Result<HexRecord> read = ReadHexRecord(recordText);
    if (!read) return true;
    const HexRecord& record = *read;
    switch (record.type) {
      case kDataRecord: {
        const auto last = base.LastAddress(RecordAddress(recordText), record.byteCount);
        // Sixteen bytes ending at 0x1010F start at 0x10100; a record without bytes covers nothing.
        if (last && record.byteCount > 0) visit(lineNumber, *last - (record.byteCount - 1), *last);
        return true;
      }
      case kSegmentBaseRecord:
      case kLinearBaseRecord:
        base.Set(record.type, AddressRecordValue(recordText, record));
        return true;
      default:
        return record.type != kEndRecord;
    }
  });
}

}  // namespace ostrel

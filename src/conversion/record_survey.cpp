#include "conversion/record_survey.h"

#include "conversion/address_space.h"
#include "conversion/hex_record.h"
#include "scans/byte_search.h"
#include "text/line_end.h"

namespace ostrel {

std::optional<PlainDataRun> SurveyPlainDataRun(std::string_view lines) {
  PlainDataRun run;
  AddressBase base;
  const char* const text = lines.data();
  for (std::size_t start = 0; start < lines.size();) {
    const std::size_t length = FindByte(text + start, lines.size() - start, kEolChar);
    if (start + length == lines.size()) return std::nullopt;  // a line not ended
    const std::string_view line(text + start, length);
    start += length + 1;
    ++run.lines;
    HexRecord record;
    std::uint8_t expected = 0;
    // Only what the check pass would take without a word: anything else,
    // even a warning, is left to it.
    if (line.empty() || line[0] != ':' || !AcceptHexRecord(line, record, expected) ||
        record.Length() != line.size() || HexPairValue(line, record.ChecksumAt()) != expected) {
      return std::nullopt;
    }
    if (record.type == kSegmentBaseRecord || record.type == kLinearBaseRecord) {
      base.Set(record.type, AddressRecordValue(line, record));
      run.lastBase = base;
      continue;
    }
    if (record.type != kDataRecord || record.byteCount > MaxDataBytes(AddressWidth::kS3)) {
      return std::nullopt;
    }
    const std::uint32_t offset = RecordAddress(line);
    const std::uint32_t offsetEnd = offset + (record.byteCount == 0 ? 1 : record.byteCount);
    // Past its window: under a segment base the check refuses it, and under
    // a linear one it is rare enough to be left to the check.
    if (offsetEnd > 0x10000) return std::nullopt;
    if (!run.lastBase) {
      if (run.dataUnderBaseBefore && offset < run.offsetsEnd) return std::nullopt;
      if (!run.dataUnderBaseBefore) run.firstOffset = static_cast<std::uint16_t>(offset);
      run.dataUnderBaseBefore = true;
      run.offsetsEnd = offsetEnd;
      continue;
    }
    const std::uint64_t address = std::uint64_t{base.Base()} + offset;
    if (run.dataUnderOwnBases && address < run.addressesEnd) return std::nullopt;
    if (!run.dataUnderOwnBases) run.firstAddress = address;
    run.dataUnderOwnBases = true;
    run.addressesEnd = std::uint64_t{base.Base()} + offsetEnd;
  }
  if (run.lines == 0) return std::nullopt;
  return run;
}

}  // namespace ostrel

#include "conversion/record_survey.h"

#include "conversion/address_space.h"
#include "conversion/hex_record.h"
#include "scans/hex_digits.h"

namespace ostrel {
namespace {

// Sum is SumDigitPairs or one of its forms.
template <bool (*Sum)(const char*, std::size_t, unsigned&)>
[[gnu::always_inline]] inline std::optional<PlainDataRun> Survey(std::string_view lines) {
  PlainDataRun run;
  AddressBase base;
  const char* const text = lines.data();
  for (std::size_t start = 0; start < lines.size();) {
    // Only what the check pass would take without a word: anything else,
    // even a warning or a line not ended, is left to it.
    HexRecord record;
    std::uint16_t recordAddress = 0;
    std::uint8_t sum = 0;
    std::size_t end = 0;
    if (!AcceptRecordLine<Sum>(lines, start, record, recordAddress, sum, end) || sum != 0) {
      return std::nullopt;
    }
    const std::string_view line(text + start, end - start);
    start = AfterLineEnd(lines, end);
    ++run.lines;
    if (record.type == kSegmentBaseRecord || record.type == kLinearBaseRecord) {
      base.Set(record.type, AddressRecordValue(line, record));
      run.lastBase = base;
      continue;
    }
    if (record.type != kDataRecord || record.byteCount > MaxDataBytes(AddressWidth::kS3)) {
      return std::nullopt;
    }
    ++run.dataRecords;
    const std::uint32_t offset = recordAddress;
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

#if OSTREL_AVX2
// The whole loop compiled for AVX2, as the check pass's own.
[[gnu::target("avx2"), gnu::flatten]] std::optional<PlainDataRun> SurveyAvx2(
    std::string_view lines) {
  return Survey<SumDigitPairsAvx2>(lines);
}
#endif

}  // namespace

std::optional<PlainDataRun> SurveyPlainDataRun(std::string_view lines) {
#if OSTREL_AVX2
  if (kHaveAvx2) return SurveyAvx2(lines);
#endif
  return Survey<SumDigitPairs>(lines);
}

}  // namespace ostrel

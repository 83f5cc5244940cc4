#include "conversion/shared_check.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "conversion/hex_record.h"
#include "scans/hex_digits.h"
#include "text/line_end.h"

namespace ostrel {
namespace {

// The lines of a share, read as the check's fast path reads them; nothing
// when any of them would make the check say a word.
template <bool (*Sum)(const char*, std::size_t, unsigned&)>
[[gnu::always_inline]] inline std::optional<PlainDataRun> Survey(std::string_view lines) {
  PlainDataRun run;
  RecordLine read;
  for (std::size_t start = 0; start < lines.size();) {
    if (!AcceptRecordLine<Sum>(lines, start, read) || read.sum != 0) return std::nullopt;
    const HexRecord& record = read.record;
    const std::string_view line = lines.substr(start, read.length);
    const std::uint16_t offset = RecordAddress(line);
    start = read.next;
    ++run.lines;
    if (record.type == kSegmentBaseRecord || record.type == kLinearBaseRecord) {
      run.lastBase.emplace().Set(record.type, AddressRecordValue(line, record));
      continue;
    }
    if (record.type != kDataRecord || record.byteCount > MaxDataBytes(AddressWidth::kS3)) {
      return std::nullopt;
    }
    ++run.dataRecords;
    const std::uint32_t offsetEnd = offset + (record.byteCount == 0 ? 1 : record.byteCount);
    // Past its window: under a segment base the check refuses it, and under
    // a linear one it is rare enough to be left to the check.
    if (offsetEnd > 0x10000) return std::nullopt;
    PlainDataRun::Span& span = run.lastBase ? run.underOwnBases : run.underBaseBefore;
    const std::uint64_t base = run.lastBase ? run.lastBase->Base() : 0;
    if (span.end != 0 && base + offset < span.end) return std::nullopt;
    if (span.end == 0) span.first = base + offset;
    span.end = base + offsetEnd;
  }
  if (run.lines == 0) return std::nullopt;
  return run;
}

#if OSTREL_AVX2
[[gnu::target("avx2"), gnu::flatten]] std::optional<PlainDataRun> SurveyAvx2(
    std::string_view lines) {
  return Survey<SumDigitPairsAvx2>(lines);
}
#endif

struct Share {
  std::size_t from = 0;
  std::size_t to = 0;
  std::optional<PlainDataRun> plain;
};

// Shares surveyed for each thread before the checker takes them: enough to
// keep every thread busy between the takings, few enough that a fault near
// the start leaves most of a large text unsurveyed.
constexpr std::size_t kSharesForEachThread = 8;

// Where the share that starts at `from` ends: after the first LF from its
// size on, or at twice its size, cutting a line that the checker examines
// across the cut.
std::size_t ShareEnd(std::string_view text, std::size_t from, std::size_t shareSize) {
  const std::size_t target = std::min(text.size(), from + shareSize);
  const std::size_t limit = std::min(text.size(), target + shareSize);
  const void* lf = std::memchr(text.data() + target - 1, kLineFeed, limit - (target - 1));
  if (lf == nullptr) return limit;
  return static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) + 1;
}

}  // namespace

std::size_t CheckInShares(std::string_view text, RecordChecker& checker, PartRunner& parts,
                          std::size_t shareSize, const std::function<void(const Warning&)>& warn) {
  shareSize = std::max<std::size_t>(shareSize, 1);
  // Alone, the checker's own look at a share costs what the survey does,
  // so a survey first would read each share twice for nothing.
  const bool surveyed = parts.Width() > 1;
  std::vector<Share> shares;
  std::size_t from = checker.LookedAt();
  while (!checker.Faulted() && from < text.size()) {
    shares.clear();
    while (shares.size() < kSharesForEachThread * parts.Width() && from < text.size()) {
      shares.push_back(Share{from, ShareEnd(text, from, shareSize), std::nullopt});
      from = shares.back().to;
    }
    if (surveyed) {
      parts.RunParts(shares.size(), [&](std::size_t i) {
        const std::string_view lines = text.substr(shares[i].from, shares[i].to - shares[i].from);
#if OSTREL_AVX2
        if (kHaveAvx2) {
          shares[i].plain = SurveyAvx2(lines);
          return;
        }
#endif
        shares[i].plain = Survey<SumDigitPairs>(lines);
      });
    }
    for (const Share& share : shares) {
      if (checker.Faulted()) return text.size();
      if (share.plain && checker.TakePlainRun(*share.plain, share.from, share.to)) continue;
      checker.Examine(text.substr(0, share.to), false, warn);
      const std::size_t stop = checker.StopByteAt();
      if (stop == std::string_view::npos) continue;
      // The end mark ends the text, here or after a refused byte.
      const void* mark = std::memchr(text.data() + stop, kEndMark, share.to - stop);
      return mark ? static_cast<std::size_t>(static_cast<const char*>(mark) - text.data())
                  : share.to;
    }
  }
  return text.size();
}

}  // namespace ostrel

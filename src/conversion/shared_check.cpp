#include "conversion/shared_check.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "conversion/record_survey.h"
#include "scans/byte_search.h"
#include "text/line_end.h"

namespace ostrel {
namespace {

struct Share {
  std::size_t from = 0;
  std::size_t to = 0;
  std::optional<PlainDataRun> plain;
  std::size_t stop = std::string_view::npos;  // its first 0x00, 0x1A or 0x1E
};

// Shares surveyed for each thread before the checker takes them: enough to
// keep every thread busy between the takings, few enough that a fault near
// the start leaves most of a large text unsurveyed.
constexpr std::size_t kSharesForEachThread = 8;

// Where the share that starts at `from` ends: after the first LF from its
// size on, or, without one near, where it reaches twice its size (it then
// cuts a line, which the checker examines across the cut).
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
    parts.RunParts(shares.size(), [&](std::size_t i) {
      Share& share = shares[i];
      const std::string_view lines = text.substr(share.from, share.to - share.from);
      if (surveyed) share.plain = SurveyPlainDataRun(lines);
      // A plain share is all records: it holds none of the bytes that end
      // or refuse a text.
      if (share.plain) return;
      const std::size_t stop = FindStopByte(lines.data(), lines.size());
      if (stop < lines.size()) share.stop = share.from + stop;
    });
    for (const Share& share : shares) {
      if (checker.Faulted()) return text.size();
      std::size_t end = share.to;
      if (share.stop != std::string_view::npos) {
        // The end mark ends the text, here or after a refused byte.
        const void* mark =
            std::memchr(text.data() + share.stop, kEndMark, share.to - share.stop);
        end = mark ? static_cast<std::size_t>(static_cast<const char*>(mark) - text.data())
                   : share.to;
        checker.Examine(text.substr(0, end), false, warn);
        return end;
      }
      if (share.plain && checker.TakePlainRun(*share.plain, share.from, share.to)) continue;
      checker.Examine(text.substr(0, end), false, warn);
    }
  }
  return text.size();
}

}  // namespace ostrel

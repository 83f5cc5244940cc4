#include "conversion/shared_check.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "conversion/record_survey.h"

namespace ostrel {
namespace {

struct Share {
  std::size_t from = 0;
  std::size_t to = 0;
  std::optional<PlainDataRun> plain;
};

// Shares surveyed for each thread before the checker takes them: enough to
// keep every thread busy between the takings, few enough that a fault near
// the start leaves most of a large text unsurveyed.
constexpr std::size_t kSharesForEachThread = 8;

}  // namespace

void CheckInShares(std::string_view text, RecordChecker& checker, PartRunner& parts,
                   std::size_t shareSize, const std::function<void(const Warning&)>& warn) {
  shareSize = std::max<std::size_t>(shareSize, 1);
  std::vector<Share> shares;
  std::size_t from = checker.LookedAt();
  while (!checker.Faulted() && from < text.size()) {
    shares.clear();
    while (shares.size() < kSharesForEachThread * parts.Width() && from < text.size()) {
      // A share runs to the end of the line that holds its last byte.
      const std::size_t lf = text.find('\n', std::min(text.size(), from + shareSize) - 1);
      if (lf == std::string_view::npos) break;
      shares.push_back(Share{from, lf + 1, std::nullopt});
      from = lf + 1;
    }
    if (shares.empty()) return;
    parts.RunParts(shares.size(), [&](std::size_t i) {
      Share& share = shares[i];
      share.plain = SurveyPlainDataRun(text.substr(share.from, share.to - share.from));
    });
    for (const Share& share : shares) {
      if (checker.Faulted()) return;
      if (share.plain && checker.TakePlainRun(*share.plain, share.from, share.to)) continue;
      checker.Examine(text.substr(0, share.to), false, warn);
    }
  }
}

}  // namespace ostrel

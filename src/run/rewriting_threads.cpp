#include "run/rewriting_threads.h"

#include <algorithm>
#include <string>
#include <utility>

namespace ostrel {

// A share's converted text, in memory that is reused from share to share.
class RewritingThreads::ShareText final : public TextSink {
 public:
  void Write(std::string_view more) override { chars.append(more); }
  std::string chars;
  bool made = false;  // by a helper, for the share that it was given
};

Shares TextShares(std::string_view text, std::span<const ResumePoint> points,
                  const OutputForm& form, LineEnds lineEnds, std::size_t shareSize) {
  std::vector<ResumePoint> starts{ResumePoint{}};
  for (const ResumePoint& point : points) {
    if (point.at >= text.size()) break;
    if (point.at >= starts.back().at + std::max<std::size_t>(shareSize, 1)) starts.push_back(point);
  }
  const std::size_t count = starts.size();
  return {count, [=, starts = std::move(starts)](std::size_t i, TextSink& sink) {
            const std::size_t to = i + 1 < count ? starts[i + 1].at : text.size();
            RewriteRecords(text.substr(starts[i].at, to - starts[i].at), sink, form, lineEnds,
                           starts[i].state);
          }};
}

RewritingThreads::RewritingThreads(Shares shares, WorkerPool& pool, int threads)
    : shares_(std::move(shares)),
      round_(1 + static_cast<std::size_t>(std::max(threads, 0))),
      texts_(2 * (round_ - 1) + 1),
      helpers_(pool) {
  StartRound(0);
}

RewritingThreads::~RewritingThreads() = default;

std::size_t RewritingThreads::Slot(std::size_t share) const {
  return share / round_ % 2 * (round_ - 1) + share % round_ - 1;
}

void RewritingThreads::StartRound(std::size_t first) {
  for (std::size_t share = first + 1; share < std::min(first + round_, shares_.count); ++share) {
    ShareText& text = texts_[Slot(share)];
    text.made = helpers_.Start([this, share, &text] {
      text.chars.clear();
      shares_.make(share, text);
    });
  }
}

bool RewritingThreads::WriteTo(TextSink& sink) {
  for (std::size_t first = 0; first < shares_.count; first += round_) {
    ShareText& own = texts_.back();
    own.chars.clear();
    shares_.make(first, own);
    if (!own.chars.empty()) sink.Write(own.chars);
    if (sink.Stopped()) return false;
    helpers_.Wait();
    StartRound(first + round_);
    for (std::size_t share = first + 1; share < std::min(first + round_, shares_.count); ++share) {
      const ShareText& text = texts_[Slot(share)];
      if (!text.made) {
        shares_.make(share, sink);
      } else if (!text.chars.empty()) {
        sink.Write(text.chars);
      }
      if (sink.Stopped()) return false;
    }
  }
  return true;
}

}  // namespace ostrel

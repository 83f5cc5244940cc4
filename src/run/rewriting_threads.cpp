#include "run/rewriting_threads.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "interfaces/text_piece.h"

namespace ostrel {

// A share's converted text, kept in memory that is reused from share to
// share and lent to the rewriting, which makes its text in place.
class RewritingThreads::ShareText final : public TextSink {
 public:
  void Write(std::string_view chars) override {
    if (chars.empty()) return;
    if (chars.data() != chars_.get() + length_) {
      std::memcpy(Room(chars.size()), chars.data(), chars.size());
    }
    length_ += chars.size();
  }
  std::span<char> LendPiece() override { return {Room(kTextPieceSize), kTextPieceSize}; }
  std::string_view View() const { return {chars_.get(), length_}; }
  void Clear() { length_ = 0; }
  bool made = false;  // by the helper that took its share

 private:
  // Left uninitialised, so that only what is written is touched.
  char* Room(std::size_t size) {
    if (capacity_ - length_ < size) {
      const std::size_t capacity = std::max(capacity_ * 2, length_ + size);
      std::unique_ptr<char[]> larger(new char[capacity]);
      if (length_ > 0) std::memcpy(larger.get(), chars_.get(), length_);
      chars_ = std::move(larger);
      capacity_ = capacity;
    }
    return chars_.get() + length_;
  }
  std::unique_ptr<char[]> chars_;
  std::size_t length_ = 0;
  std::size_t capacity_ = 0;
};

Shares TextShares(std::string_view text, std::span<const ResumePoint> points,
                  const OutputForm& form, LineEnds lineEnds, std::size_t shareSize) {
  struct Share {
    std::size_t from;
    RewriteState state;
  };
  std::vector<Share> starts{Share{0, {}}};
  for (const ResumePoint& point : points) {
    if (point.at >= text.size()) break;
    if (point.at >= starts.back().from + std::max<std::size_t>(shareSize, 1)) {
      starts.push_back(Share{point.at, point.state});
    }
  }
  const std::size_t count = starts.size();
  return {count, [=, starts = std::move(starts)](std::size_t i, TextSink& sink) {
            const std::size_t to = i + 1 < count ? starts[i + 1].from : text.size();
            RewriteRecords(text.substr(starts[i].from, to - starts[i].from), sink, form, lineEnds,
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
      text.Clear();
      shares_.make(share, text);
    });
  }
}

bool RewritingThreads::WriteTo(TextSink& sink) {
  for (std::size_t first = 0; first < shares_.count; first += round_) {
    ShareText& own = texts_.back();
    own.Clear();
    shares_.make(first, own);
    if (!own.View().empty()) sink.Write(own.View());
    if (sink.Stopped()) return false;
    helpers_.Wait();
    StartRound(first + round_);
    for (std::size_t share = first + 1; share < std::min(first + round_, shares_.count); ++share) {
      const ShareText& text = texts_[Slot(share)];
      if (!text.made) {
        shares_.make(share, sink);
      } else if (!text.View().empty()) {
        sink.Write(text.View());
      }
      if (sink.Stopped()) return false;
    }
  }
  return true;
}

}  // namespace ostrel

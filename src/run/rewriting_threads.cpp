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

 private:
  // A share's text and the piece lent past it fit at once: grown from
  // nothing, the buffer takes fresh pages and a copy at each step.
  static constexpr std::size_t kFirstCapacity = 2 * kRewriteShareSize;
  // Left uninitialised, so that only what is written is touched.
  char* Room(std::size_t size) {
    if (capacity_ - length_ < size) {
      const std::size_t capacity = std::max({capacity_ * 2, length_ + size, kFirstCapacity});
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
  std::vector<ResumePoint> starts{ResumePoint{}};
  for (const ResumePoint& point : points) {
    if (point.at >= text.size()) break;
    if (point.at >= starts.back().at + std::max<std::size_t>(shareSize, 1)) {
      starts.push_back(point);
    }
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
      texts_(1 + static_cast<std::size_t>(std::max(threads, 0))),
      helpers_(pool) {
  for (std::size_t i = 1; i < texts_.size(); ++i) {
    if (!helpers_.Start([this, &text = texts_[i]] { MakeAndWrite(text); })) break;
  }
}

RewritingThreads::~RewritingThreads() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  turn_.notify_all();
}

void RewritingThreads::MakeAndWrite(ShareText& text) {
  std::unique_lock lock(mutex_);
  while (!ending_ && taken_ < shares_.count) {
    const std::size_t share = taken_++;
    lock.unlock();
    bool failed = false;
    bool stopped = false;
    try {
      text.Clear();
      shares_.make(share, text);
      lock.lock();
      turn_.wait(lock, [&] { return ending_ || (sink_ != nullptr && written_ == share); });
      if (ending_) return;
      lock.unlock();
      if (!text.View().empty()) sink_->Write(text.View());
      stopped = sink_->Stopped();
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    // A share not made is counted too: the end comes with it.
    lock.lock();
    ++written_;
    outOfMemory_ = outOfMemory_ || failed;
    ending_ = ending_ || failed || stopped;
    turn_.notify_all();
  }
}

bool RewritingThreads::WriteTo(TextSink& sink) {
  {
    std::lock_guard lock(mutex_);
    sink_ = &sink;
  }
  turn_.notify_all();
  MakeAndWrite(texts_.front());
  std::unique_lock lock(mutex_);
  turn_.wait(lock, [&] { return ending_ || written_ == shares_.count; });
  if (outOfMemory_) throw std::bad_alloc();
  return !ending_;
}

}  // namespace ostrel

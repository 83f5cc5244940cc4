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
  bool made = false;         // and not written yet, under the mutex
  bool outOfMemory = false;  // while it was made

 private:
  // A share's text is about as long as the share, and a piece is lent past
  // it: twice the share seldom grows, and grows with a copy.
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

// Each helper makes its next share while those it made wait to be written.
constexpr std::size_t kTextsForEachHelper = 3;

RewritingThreads::RewritingThreads(Shares shares, WorkerPool& pool, int threads)
    : shares_(std::move(shares)),
      texts_(kTextsForEachHelper * static_cast<std::size_t>(std::max(threads, 1))),
      helpers_(pool) {
  for (int i = 0; i < threads; ++i) {
    if (!helpers_.Start([this] { MakeShares(); })) break;
  }
}

RewritingThreads::~RewritingThreads() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  freed_.notify_all();
}

bool RewritingThreads::MakeNext(std::unique_lock<std::mutex>& lock) {
  if (taken_ >= shares_.count || taken_ - written_ >= texts_.size()) return false;
  const std::size_t share = taken_++;
  ShareText& text = texts_[share % texts_.size()];
  lock.unlock();
  try {
    text.Clear();
    shares_.make(share, text);
  } catch (const std::bad_alloc&) {
    text.outOfMemory = true;
  }
  lock.lock();
  text.made = true;
  made_.notify_one();
  return true;
}

void RewritingThreads::MakeShares() {
  std::unique_lock lock(mutex_);
  while (!ending_ && taken_ < shares_.count) {
    if (!MakeNext(lock)) freed_.wait(lock);
  }
}

bool RewritingThreads::WriteTo(TextSink& sink) {
  for (std::size_t share = 0; share < shares_.count; ++share) {
    ShareText& text = texts_[share % texts_.size()];
    std::unique_lock lock(mutex_);
    // Waiting, this thread makes the next shares itself.
    while (!text.made) {
      if (!MakeNext(lock)) made_.wait(lock);
    }
    lock.unlock();
    if (text.outOfMemory) throw std::bad_alloc();
    if (!text.View().empty()) sink.Write(text.View());
    lock.lock();
    text.made = false;
    ++written_;
    lock.unlock();
    freed_.notify_one();
    if (sink.Stopped()) return false;
  }
  return true;
}

}  // namespace ostrel

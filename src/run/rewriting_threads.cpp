#include "run/rewriting_threads.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "interfaces/text_piece.h"
#include "platform/signals.h"

namespace ostrel {
namespace {

// The helpers do not see signals, and a handler only notes one: the
// writer looks for one this often while it waits.
constexpr std::chrono::milliseconds kSignalLookTime{20};

// A share's text, filled in place through LendPiece; copied only when the
// rewriter writes text of its own.
class ShareText final : public TextSink {
 public:
  void Write(std::string_view chars) override {
    if (chars.empty()) return;
    if (chars.data() != chars_.get() + length_) {
      MakeRoom(chars.size());
      std::memcpy(chars_.get() + length_, chars.data(), chars.size());
    }
    length_ += chars.size();
  }
  std::span<char> LendPiece() override {
    MakeRoom(kTextPieceSize);
    return {chars_.get() + length_, kTextPieceSize};
  }
  std::string_view View() const { return {chars_.get(), length_}; }
  void Clear() { length_ = 0; }

 private:
  void MakeRoom(std::size_t size) {
    if (capacity_ - length_ >= size) return;
    const std::size_t capacity = std::max(capacity_ * 2, length_ + size);
    // Left uninitialised: only what is written is touched.
    std::unique_ptr<char[]> larger(new char[capacity]);
    if (length_ > 0) std::memcpy(larger.get(), chars_.get(), length_);
    chars_ = std::move(larger);
    capacity_ = capacity;
  }
  std::unique_ptr<char[]> chars_;
  std::size_t length_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace

struct RewritingThreads::Made {
  ShareText text;
  bool done = false;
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

// One buffer more than helpers: the writer writes one while each helper
// fills one.
RewritingThreads::RewritingThreads(Shares shares, WorkerPool& pool, int threads)
    : shares_(std::move(shares)),
      made_(threads > 0 ? static_cast<std::size_t>(threads) + 1 : 0),
      helpers_(pool) {
  for (int i = 0; i < threads && shares_.count > 0; ++i) {
    if (!helpers_.Start([this] { Make(); })) break;
  }
}

RewritingThreads::~RewritingThreads() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
}

// A helper takes the next share, and fills its buffer once the writer has
// written the share it held before. Running out of memory ends the helper, and
// WriteTo throws it when it comes to a share nobody made.
void RewritingThreads::Make() {
  std::unique_lock lock(mutex_);
  try {
    while (!ending_ && next_ < shares_.count) {
      const std::size_t share = next_++;
      Made& made = made_[share % made_.size()];
      changed_.wait(lock, [&] { return ending_ || share < written_ + made_.size(); });
      if (ending_) return;
      lock.unlock();
      made.text.Clear();
      shares_.make(share, made.text);
      lock.lock();
      made.done = true;
      changed_.notify_all();
    }
  } catch (const std::bad_alloc&) {
    if (!lock.owns_lock()) lock.lock();
    outOfMemory_ = true;
    changed_.notify_all();
  }
}

bool RewritingThreads::WriteTo(TextSink& sink) {
  for (std::size_t i = 0; i < shares_.count; ++i) {
    if (helpers_.Started() == 0) {
      shares_.make(i, sink);
      if (sink.Stopped()) return false;
      continue;
    }
    Made& made = made_[i % made_.size()];
    {
      // The sink may be a FIFO that nobody reads, but this wait is for the
      // helpers.
      std::unique_lock lock(mutex_);
      while (!made.done && !outOfMemory_) {
        if (platform::PendingSignal() != 0) return false;
        changed_.wait_for(lock, kSignalLookTime);
      }
      if (!made.done) throw std::bad_alloc();
    }
    if (!made.text.View().empty()) {
      sink.Write(made.text.View());
      if (sink.Stopped()) return false;
    }
    {
      std::lock_guard lock(mutex_);
      made.done = false;
      ++written_;
    }
    changed_.notify_all();
  }
  return true;
}

}  // namespace ostrel

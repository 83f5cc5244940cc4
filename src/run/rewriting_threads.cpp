#include "run/rewriting_threads.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#include "platform/signals.h"

namespace ostrel {
namespace {

struct Share {
  std::size_t from = 0;
  std::size_t to = 0;
  RewriteState state;
};

// Shares of at least `shareSize` characters, from the points inside the
// text; the last one takes what is left.
std::vector<Share> CutShares(std::size_t size, std::span<const ResumePoint> points,
                             std::size_t shareSize) {
  std::vector<Share> shares{Share{0, size, {}}};
  for (const ResumePoint& point : points) {
    if (point.at >= size) break;
    if (point.at < shares.back().from + shareSize) continue;
    shares.back().to = point.at;
    shares.push_back(Share{point.at, size, point.state});
  }
  return shares;
}

// A share's converted text, kept in memory that is reused from share to
// share.
class ShareText final : public TextSink {
 public:
  void Write(std::string_view chars) override {
    // Nothing to copy, and maybe no memory to copy it to yet.
    if (chars.empty()) return;
    MakeRoom(chars.size());
    std::memcpy(chars_ + length_, chars.data(), chars.size());
    length_ += chars.size();
  }
  std::string_view View() const { return {chars_, length_}; }
  void Clear() { length_ = 0; }

 private:
  void MakeRoom(std::size_t size) {
    if (capacity_ - length_ >= size) return;
    const std::size_t capacity = std::max(capacity_ * 2, length_ + size);
    // Left uninitialised: only what is written is touched.
    std::unique_ptr<char[]> larger(new char[capacity]);
    if (length_ > 0) std::memcpy(larger.get(), chars_, length_);
    own_ = std::move(larger);
    chars_ = own_.get();
    capacity_ = capacity;
  }
  char* chars_ = nullptr;
  std::unique_ptr<char[]> own_;
  std::size_t length_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace

class RewritingThreads::Rewriting {
 public:
  Rewriting(std::size_t shares, const ShareMaker& make, WorkerPool& pool, int threads)
      : shares_(shares), make_(make), done_(shares, nullptr), helpers_(pool) {
    // Enough for this thread to write one while every helper fills one.
    texts_.resize(static_cast<std::size_t>(threads) + 1);
    for (ShareText& text : texts_) free_.push_back(&text);
    for (int i = 0; i < threads; ++i) {
      if (!helpers_.Start([this] { Work(); })) break;
    }
  }
  ~Rewriting() {  // a helper's running out of memory is lost
    {
      std::lock_guard lock(mutex_);
      ending_ = true;
    }
    textFreed_.notify_all();
    // helpers_ then waits for them.
  }

  bool Running() const { return helpers_.Started() > 0; }

  bool WriteTo(TextSink& sink) {
    for (std::size_t i = 0; i < shares_; ++i) {
      ShareText* made = nullptr;
      {
        std::unique_lock lock(mutex_);
        // The sink may be a FIFO that nobody reads, but this wait is for
        // the helpers, which the signal does not stop. Handlers only note
        // the signal, so nothing wakes the wait for it: it looks again
        // every kSignalLookTime.
        while (!done_[i] && !outOfMemory_) {
          if (platform::PendingSignal() != 0) return false;
          made_.wait_for(lock, kSignalLookTime);
        }
        if (!done_[i]) throw std::bad_alloc();
        made = done_[i];
      }
      if (!made->View().empty()) {
        sink.Write(made->View());
        if (sink.Stopped()) return false;
      }
      {
        std::lock_guard lock(mutex_);
        free_.push_back(made);
      }
      // One helper can take it; waking them all would cost more than the
      // text takes to write.
      textFreed_.notify_one();
    }
    return true;
  }

 private:
  // A share's rewrite that runs out of memory ends the helper; WriteTo
  // throws bad_alloc when it comes to that share.
  void Work() {
    std::unique_lock lock(mutex_);
    try {
      TakeShares(lock);
    } catch (const std::bad_alloc&) {
      if (!lock.owns_lock()) lock.lock();
      outOfMemory_ = true;
      made_.notify_one();
    }
  }
  void TakeShares(std::unique_lock<std::mutex>& lock) {
    for (;;) {
      textFreed_.wait(lock, [&] { return ending_ || next_ == shares_ || !free_.empty(); });
      if (ending_ || next_ == shares_) return;
      ShareText* shareText = free_.back();
      free_.pop_back();
      const std::size_t share = next_++;
      lock.unlock();
      shareText->Clear();
      make_(share, *shareText);
      lock.lock();
      done_[share] = shareText;
      // Only this thread's owner waits on it: the helpers wait for texts.
      made_.notify_one();
    }
  }

  const std::size_t shares_;
  const ShareMaker& make_;
  std::vector<ShareText> texts_;
  static constexpr std::chrono::milliseconds kSignalLookTime{20};
  // Under mutex_: the texts free to fill, the next share to rewrite, each
  // share's text once it is made, and whether a helper ran out of memory.
  std::mutex mutex_;
  std::vector<ShareText*> free_;
  std::size_t next_ = 0;
  std::vector<ShareText*> done_;
  bool outOfMemory_ = false;
  bool ending_ = false;
  std::condition_variable made_;       // a share's text is done, or failed
  std::condition_variable textFreed_;  // a text is free, or the end has come
  TaskGroup helpers_;  // last: they end before the rest goes
};

RewritingThreads::RewritingThreads(std::string_view text, std::span<const ResumePoint> points,
                                   const OutputForm& form, LineEnds lineEnds, WorkerPool& pool,
                                   int threads, std::size_t shareSize) {
  // Without helpers the whole text is one share.
  std::vector<Share> shares{Share{0, text.size(), {}}};
  if (threads > 0) shares = CutShares(text.size(), points, std::max<std::size_t>(shareSize, 1));
  shares_ = shares.size();
  make_ = [text, shares = std::move(shares), form, lineEnds](std::size_t i, TextSink& sink) {
    const Share& share = shares[i];
    RewriteRecords(text.substr(share.from, share.to - share.from), sink, form, lineEnds,
                   share.state);
  };
  Start(pool, threads);
}

RewritingThreads::RewritingThreads(std::size_t shares, ShareMaker make, WorkerPool& pool,
                                   int threads)
    : shares_(shares), make_(std::move(make)) {
  Start(pool, threads);
}

void RewritingThreads::Start(WorkerPool& pool, int threads) {
  if (threads <= 0 || shares_ == 0) return;
  rewriting_ = std::make_unique<Rewriting>(shares_, make_, pool, threads);
  // Without a helper that started, the shares are made in WriteTo.
  if (!rewriting_->Running()) rewriting_.reset();
}

RewritingThreads::~RewritingThreads() = default;

bool RewritingThreads::WriteTo(TextSink& sink) {
  if (rewriting_) return rewriting_->WriteTo(sink);
  for (std::size_t i = 0; i < shares_; ++i) {
    make_(i, sink);
    if (sink.Stopped()) return false;
  }
  return true;
}

}  // namespace ostrel

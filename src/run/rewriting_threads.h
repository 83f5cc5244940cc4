// The rewrite on helper threads, handed in order to the writing thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

#include "conversion/record_rewriting.h"
#include "run/worker_pool.h"

namespace ostrel {

// Writes of most of a MiB cost the system less for each byte than writes
// of a quarter of one.
inline constexpr std::size_t kRewriteShareSize = std::size_t{768} << 10;

// `count` shares, each made into a sink by `make(share, sink)` once, on any
// thread.
struct Shares {
  std::size_t count = 0;
  std::function<void(std::size_t share, TextSink& sink)> make;
};

// The rewrite of `text`, cut at the check's points into shares of at least
// `shareSize` characters: together they make what one RewriteRecords over
// the whole text makes.
Shares TextShares(std::string_view text, std::span<const ResumePoint> points,
                  const OutputForm& form, LineEnds lineEnds,
                  std::size_t shareSize = kRewriteShareSize);

// Up to `threads` helpers take the shares in order, each made into one of
// a few buffers reused for the whole run, as far ahead of the writing as
// the buffers reach; WriteTo hands them to `sink` in order, and while it
// waits for one it makes the next itself. It stops with false once the sink stops; what
// the sink throws is thrown there, and a helper's running out of memory as
// bad_alloc.
class RewritingThreads {
 public:
  RewritingThreads(Shares shares, WorkerPool& pool, int threads);
  ~RewritingThreads();
  RewritingThreads(const RewritingThreads&) = delete;
  RewritingThreads& operator=(const RewritingThreads&) = delete;

  bool WriteTo(TextSink& sink);

 private:
  class ShareText;
  // Takes the next share and makes it, when there is one and a buffer is
  // free for it; the lock is held again on return.
  bool MakeNext(std::unique_lock<std::mutex>& lock);
  // A helper's work: the shares not taken yet, as buffers come free.
  void MakeShares();

  const Shares shares_;
  // Share i is made in texts_[i % texts_.size()].
  std::vector<ShareText> texts_;
  // Under mutex_: the shares taken and written so far, and the end.
  std::mutex mutex_;
  std::condition_variable made_;   // a share was made
  std::condition_variable freed_;  // a buffer was written, or the end came
  std::size_t taken_ = 0;
  std::size_t written_ = 0;
  bool ending_ = false;
  TaskGroup helpers_;  // last: they end before the rest goes
};

}  // namespace ostrel

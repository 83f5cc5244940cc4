// The rewrite in shares on helper threads, each share written in order.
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

// Each thread, the one that calls WriteTo and up to `threads` helpers,
// takes the next share, makes it into a buffer of its own that it reuses
// for the whole run, and hands it to the sink once the shares before it
// are written: the text goes out from the cache that made it. The helpers
// start at once, before WriteTo has a sink. WriteTo returns once every
// share is written, or with false once the sink stops; a thread's running
// out of memory, in the rewrite or in the sink, is thrown there as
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
  // One thread's work: the shares it takes, each written in its turn.
  void MakeAndWrite(ShareText& text);

  const Shares shares_;
  std::vector<ShareText> texts_;  // the calling thread's, then each helper's
  // Under mutex_: the sink once WriteTo has it, the shares taken and
  // written so far, and the end, which a stopped sink or a failure brings.
  std::mutex mutex_;
  std::condition_variable turn_;  // a share was written, the sink came, or the end
  TextSink* sink_ = nullptr;
  std::size_t taken_ = 0;
  std::size_t written_ = 0;
  bool ending_ = false;
  bool outOfMemory_ = false;
  TaskGroup helpers_;  // last: they end before the rest goes
};

}  // namespace ostrel

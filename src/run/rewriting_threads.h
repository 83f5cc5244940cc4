// The rewrite on helper threads, handed in order to the writing thread.
#pragma once

#include <cstddef>
#include <functional>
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

// The shares go a round at a time: this thread makes the first of each
// round and each of `threads` helpers one of the rest, each into a buffer
// of its own that this thread writes in one piece; the helpers make the
// next round meanwhile. WriteTo hands the shares to `sink` in order and
// makes there any that no helper took. It stops with false once the sink
// stops; what the sink throws is thrown there, and a helper's running out
// of memory as bad_alloc.
class RewritingThreads {
 public:
  RewritingThreads(Shares shares, WorkerPool& pool, int threads);
  ~RewritingThreads();
  RewritingThreads(const RewritingThreads&) = delete;
  RewritingThreads& operator=(const RewritingThreads&) = delete;

  bool WriteTo(TextSink& sink);

 private:
  class ShareText;
  // The helpers' shares of the round from `first`.
  void StartRound(std::size_t first);
  // Where a helper makes `share`: the rounds take turns with two halves.
  std::size_t Slot(std::size_t share) const;

  const Shares shares_;
  const std::size_t round_;  // shares in a round: this thread's and one for each helper
  // A helper's share is made in texts_[Slot(share)], when one took it;
  // this thread's in the last.
  std::vector<ShareText> texts_;
  TaskGroup helpers_;  // last: they end before the rest goes
};

}  // namespace ostrel

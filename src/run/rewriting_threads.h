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

// Up to `threads` helpers make the shares from the start, each into a
// buffer reused from share to share, so that the first are ready before
// the output is. WriteTo hands them to `sink` in order, each in one piece;
// without a helper it makes them there, straight into `sink`. WriteTo
// stops with false once the sink stops, or when a signal comes while it
// waits; what the sink throws is thrown there, and a helper's running out
// of memory as bad_alloc.
class RewritingThreads {
 public:
  RewritingThreads(Shares shares, WorkerPool& pool, int threads);
  ~RewritingThreads();
  RewritingThreads(const RewritingThreads&) = delete;
  RewritingThreads& operator=(const RewritingThreads&) = delete;

  bool WriteTo(TextSink& sink);

 private:
  struct Made;
  void Make();

  const Shares shares_;
  std::vector<Made> made_;  // share i goes into made_[i % size]
  std::mutex mutex_;
  std::condition_variable changed_;
  // Under mutex_, with what made_ says of its shares.
  std::size_t next_ = 0;     // the next share to take
  std::size_t written_ = 0;  // the shares written
  bool outOfMemory_ = false;
  bool ending_ = false;
  TaskGroup helpers_;  // last: they end before the rest goes
};

}  // namespace ostrel

// The check pass on helper threads, following the text as it is read.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "conversion/record_rewriting.h"
#include "conversion/record_survey.h"
#include "interfaces/text_piece.h"
#include "run/worker_pool.h"

namespace ostrel {

// While the input is read, the threads cut the lines that have come in
// into shares of about `shareSize` characters, survey the shares side by
// side and hand them to `checker` in order: a plain share it takes whole,
// any other it examines line by line. So when the reading ends little of
// the check is left. The warnings wait until Stop, so that a run whose
// reading fails shows none, as it would if the check came after the
// reading. With no threads wanted, or none to be had, each Advance
// examines the new lines on the calling thread, while they are in its
// cache.
class CheckingThreads {
 public:
  CheckingThreads(RecordChecker& checker, WorkerPool& pool, int threads,
                  std::size_t shareSize = kTextPieceSize);
  ~CheckingThreads();  // ends the threads; what they threw is lost
  CheckingThreads(const CheckingThreads&) = delete;
  CheckingThreads& operator=(const CheckingThreads&) = delete;

  // `text` is final and stays where it is until the next Advance or Stop.
  void Advance(std::string_view text);

  // Whether the check is done on threads: they must then be stopped before
  // the text moves, and the rest is checked after the reading.
  bool Threaded() const { return !examinesHere_; }

  // The checker has found the fault that refuses the input, so the rest of
  // it need not be read. Any thread may ask.
  bool Refused() const { return refused_.load(std::memory_order_relaxed); }

  // Lets the threads look at every ended line they were given, ends them
  // and hands `checker` back, with the warnings it found, in order. What a
  // thread threw is thrown here.
  std::vector<Warning> Stop();

  // The threads stopped before the end of what they were given: a fault,
  // a signal, or more warnings than are held. The rest of the check is then
  // done after the reading, its warnings shown as they come.
  bool StoppedShort() const { return stoppedShort_; }

 private:
  struct Share {
    std::string_view text;  // the text up to the share's end, from its start
    std::size_t from = 0;
    std::optional<PlainDataRun> plain;
    bool surveyed = false;
  };
  void Work();
  // The next share to survey, under the lock; null when none is ready.
  Share* Cut();
  // Hands the surveyed shares at the front to the checker, one thread at a
  // time; takes the lock and gives it back.
  void TakeSurveyed(std::unique_lock<std::mutex>& lock);

  RecordChecker& checker_;
  const std::size_t shareSize_;
  std::string_view text_;         // what Advance gave last
  std::size_t cut_ = 0;           // where the next share starts
  std::size_t searchedTo_ = 0;    // no line ends between the cut's target and here
  std::deque<Share> shares_;      // cut and not taken yet, in order
  bool taking_ = false;           // a thread hands shares to the checker
  bool examinesHere_ = false;     // no threads: Advance examines
  bool stoppedShort_ = false;
  std::atomic<bool> refused_{false};
  std::size_t changes_ = 0;       // counts what may let a waiting thread go on
  std::vector<Warning> warnings_;
  std::mutex mutex_;              // guards the members above but checker_
  std::condition_variable changed_;  // under mutex_: what may let a waiting thread go on
  bool stopping_ = false;         // under mutex_: Stop was asked
  TaskGroup helpers_;             // last: they end before the rest goes
};

}  // namespace ostrel

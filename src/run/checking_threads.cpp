#include "run/checking_threads.h"

#include <algorithm>
#include <utility>

#include "platform/signals.h"
#include "scans/byte_search.h"
#include "text/line_end.h"

namespace ostrel {
namespace {

// A file full of wrong checksums would otherwise keep all its warnings in
// memory; past this many the threads stop, and the rest of the check is
// done after the reading, its warnings shown as they come.
constexpr std::size_t kMostWarningsHeld = 1000;

}  // namespace

CheckingThreads::CheckingThreads(RecordChecker& checker, WorkerPool& pool, int threads,
                                 std::size_t shareSize)
    : checker_(checker),
      shareSize_(std::max<std::size_t>(shareSize, 1)),
      cut_(checker.LookedAt()),
      helpers_(pool) {
  for (int i = 0; i < threads; ++i) {
    if (!helpers_.Start([this] { Work(); })) break;
  }
  examinesHere_ = helpers_.Started() == 0;
}

CheckingThreads::~CheckingThreads() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  // helpers_ then waits for them; what they threw is lost.
}

void CheckingThreads::Advance(std::string_view text) {
  if (examinesHere_) {
    if (stoppedShort_) return;
    checker_.Examine(text, false, [this](const Warning& warning) { warnings_.push_back(warning); });
    refused_ = checker_.Faulted();
    stoppedShort_ = refused_ || warnings_.size() >= kMostWarningsHeld ||
                    platform::PendingSignal() != 0;
    return;
  }
  if (helpers_.Started() == 0) return;  // stopped before the text moved
  {
    std::lock_guard lock(mutex_);
    text_ = text;
    ++changes_;
  }
  changed_.notify_all();
}

std::vector<Warning> CheckingThreads::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  helpers_.Wait();
  return std::exchange(warnings_, {});
}

CheckingThreads::Share* CheckingThreads::Cut() {
  if (stoppedShort_ || cut_ >= text_.size()) return nullptr;
  std::size_t to = 0;
  const std::size_t target = cut_ + shareSize_;
  if (target <= text_.size()) {
    // The share runs to the end of the line that holds its last character.
    const std::size_t from = std::max(target - 1, searchedTo_);
    const std::size_t eol = from + FindLineEnd(text_.data() + from, text_.size() - from);
    searchedTo_ = eol;
    // A CR LF is cut after its LF; the text is whole while the threads
    // look at it.
    if (eol < text_.size()) to = AfterLineEnd(text_, eol);
  }
  if (to == 0 && stopping_) {
    // The rest, up to its last line end.
    const std::size_t lastEnd = text_.find_last_of("\r\n");
    if (lastEnd != std::string_view::npos && lastEnd >= cut_) to = lastEnd + 1;
  }
  if (to == 0) return nullptr;
  shares_.push_back(Share{text_.substr(0, to), cut_, std::nullopt, false});
  cut_ = to;
  return &shares_.back();  // stays where it is while others are added or taken
}

void CheckingThreads::TakeSurveyed(std::unique_lock<std::mutex>& lock) {
  taking_ = true;
  auto hold = [this](const Warning& warning) { warnings_.push_back(warning); };
  while (!stoppedShort_ && !shares_.empty() && shares_.front().surveyed) {
    const Share share = std::move(shares_.front());
    shares_.pop_front();
    lock.unlock();
    // Only the taking thread touches the checker and the warnings.
    const std::size_t to = share.text.size();
    bool stop = false;
    try {
      if (!share.plain || !checker_.TakePlainRun(*share.plain, share.from, to)) {
        checker_.Examine(share.text, false, hold);
      }
      // The run ends: the main thread is not kept waiting for the rest.
      stop = checker_.Faulted() || warnings_.size() >= kMostWarningsHeld ||
             platform::PendingSignal() != 0;
    } catch (...) {
      // No memory for a warning: every thread stops, and Stop throws it.
      lock.lock();
      stoppedShort_ = true;
      taking_ = false;
      ++changes_;
      changed_.notify_all();
      throw;
    }
    lock.lock();
    if (stop) stoppedShort_ = true;
    if (checker_.Faulted()) refused_ = true;
  }
  taking_ = false;
  ++changes_;
  changed_.notify_all();
}

void CheckingThreads::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stoppedShort_) return;
    if (!taking_ && !shares_.empty() && shares_.front().surveyed) {
      TakeSurveyed(lock);
      continue;
    }
    if (Share* share = Cut()) {
      const std::string_view lines = share->text.substr(share->from);
      lock.unlock();
      std::optional<PlainDataRun> plain = SurveyPlainDataRun(lines);
      lock.lock();
      share->plain = plain;
      share->surveyed = true;
      ++changes_;
      // Any one thread can take it; the rest look again when they are done.
      changed_.notify_one();
      continue;
    }
    // Stopping, and every share taken: the lines left are the main thread's.
    if (stopping_ && shares_.empty()) return;
    const std::size_t seen = changes_;
    const bool wasStopping = stopping_;
    changed_.wait(lock, [&] { return changes_ != seen || stopping_ != wasStopping; });
  }
}

}  // namespace ostrel

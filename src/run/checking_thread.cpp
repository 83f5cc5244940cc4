#include "run/checking_thread.h"

#include <system_error>
#include <utility>

#include "platform/signals.h"
#include "platform/spin_wait.h"

namespace ostrel {
namespace {

// A file full of wrong checksums would otherwise keep all its warnings in
// memory; past this many the thread stops, and the rest of the check is
// done after the reading, its warnings shown as they come.
constexpr std::size_t kMostWarningsHeld = 1000;

}  // namespace

CheckingThread::CheckingThread(RecordChecker& checker, bool threadWanted) : checker_(checker) {
  if (!threadWanted) return;
  try {
    thread_ = std::thread([this] { Check(); });
  } catch (const std::system_error&) {
    // No thread: the whole check is done after the reading.
  }
}

CheckingThread::~CheckingThread() { EndThread(); }

void CheckingThread::Advance(std::string_view text) {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    text_ = text;
    advanced_ = true;
  }
  changed_.notify_one();
}

std::vector<LineFault> CheckingThread::Stop() {
  EndThread();
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  return std::exchange(warnings_, {});
}

void CheckingThread::EndThread() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_one();
  thread_.join();
}

void CheckingThread::Check() {
  platform::KeepSignalsFromThisThread();
  auto hold = [this](const LineFault& warning) { warnings_.push_back(warning); };
  try {
    std::unique_lock lock(mutex_);
    for (;;) {
      platform::SpinThenWait(lock, changed_, [&] { return advanced_ || stopping_; });
      if (!advanced_) return;  // stopping, and caught up
      const std::string_view text = text_;
      advanced_ = false;
      lock.unlock();
      // Only this thread touches the checker and the warnings until Stop.
      checker_.Examine(text, false, hold);
      if (checker_.Faulted() || warnings_.size() >= kMostWarningsHeld) return;
      // The run ends: the main thread is not kept waiting for the rest.
      if (platform::PendingSignal() != 0) return;
      lock.lock();
    }
  } catch (...) {
    failure_ = std::current_exception();
  }
}

}  // namespace ostrel

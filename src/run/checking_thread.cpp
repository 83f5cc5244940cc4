#include "run/checking_thread.h"

#include <utility>

#include "platform/signals.h"

namespace ostrel {
namespace {

// A file full of wrong checksums would otherwise keep all its warnings in
// memory; past this many the thread stops, and the rest of the check is
// done after the reading, its warnings shown as they come.
constexpr std::size_t kMostWarningsHeld = 1000;

}  // namespace

CheckingThread::CheckingThread(RecordChecker& checker, bool threadWanted) : checker_(checker) {
  // Without a thread the whole check is done after the reading.
  if (threadWanted) helper_.Start([this] { Check(); });
}

CheckingThread::~CheckingThread() { helper_.Stop(); }

void CheckingThread::Advance(std::string_view text) {
  if (!helper_.Running()) return;
  {
    std::lock_guard lock(helper_.mutex);
    text_ = text;
    advanced_ = true;
  }
  helper_.changed.notify_one();
}

std::vector<LineFault> CheckingThread::Stop() {
  helper_.Stop();
  helper_.RethrowFailure();
  return std::exchange(warnings_, {});
}

void CheckingThread::Check() {
  auto hold = [this](const LineFault& warning) { warnings_.push_back(warning); };
  std::unique_lock lock(helper_.mutex);
  for (;;) {
    helper_.Wait(lock, [&] { return advanced_ || helper_.Stopping(); });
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
}

}  // namespace ostrel

// The skeleton every stage's helpers share: each runs on a worker of the
// run's pool, when one is free, handed work under one lock, told to stop,
// waited for, and what the work threw kept for the owner to throw again.
// One skeleton may run several helpers, which share its lock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <utility>

#include "platform/signals.h"
#include "run/worker_pool.h"

namespace ostrel {

class HelperThread {
 public:
  explicit HelperThread(WorkerPool& pool) : pool_(pool) {}
  ~HelperThread() { Stop(); }  // what the work threw is lost
  HelperThread(const HelperThread&) = delete;
  HelperThread& operator=(const HelperThread&) = delete;

  // Runs `work` on a worker of the pool; each call adds a helper with its
  // own copy of `work`. False when no worker is free: the owner then does
  // the work itself, or with the helpers it has.
  template <typename Work>
  bool Start(Work work) {
    {
      std::lock_guard lock(mutex);
      ++running_;
    }
    bool started = false;
    try {
      started = pool_.TryStart([this, work = std::move(work)]() mutable {
        std::exception_ptr failure;
        try {
          work();
        } catch (...) {
          failure = std::current_exception();
        }
        {
          std::lock_guard lock(mutex);
          if (!failure_) failure_ = std::move(failure);  // the first one counts
          --running_;
          // Notified under the lock: the owner may go, and this skeleton
          // with it, as soon as it sees the count at 0.
          changed.notify_all();
        }
      });
    } catch (const std::bad_alloc&) {
      // no memory for the task is no helper
    }
    if (started) {
      ++started_;
    } else {
      std::lock_guard lock(mutex);
      --running_;
    }
    return started;
  }
  bool Running() const { return started_ > 0; }

  // Tells the work to stop, wakes it and waits until every helper has ended.
  void Stop() {
    if (started_ == 0) return;
    std::unique_lock lock(mutex);
    stopping_ = true;
    changed.notify_all();
    changed.wait(lock, [&] { return running_ == 0; });
    started_ = 0;
  }

  // Both under `mutex`: whether Stop was asked, which the work looks at
  // when it is woken; and whether a thread ended by throwing.
  bool Stopping() const { return stopping_; }
  bool Failed() const { return failure_ != nullptr; }

  // Waits under `lock` on `mutex` until `ready`.
  template <typename Ready>
  void Wait(std::unique_lock<std::mutex>& lock, Ready ready) {
    changed.wait(lock, ready);
  }
  // As Wait, but gives up when a signal that ends the run has come: false
  // then, true once `ready`. Handlers only note the signal, so nothing wakes
  // the wait for it; it looks every kSignalLookTime.
  template <typename Ready>
  bool WaitUnlessSignalled(std::unique_lock<std::mutex>& lock, Ready ready) {
    while (!ready()) {
      if (platform::PendingSignal() != 0) return false;
      changed.wait_for(lock, kSignalLookTime);
    }
    return true;
  }
  static constexpr std::chrono::milliseconds kSignalLookTime{20};

  // Throws what the work threw, once; after Stop, or under `mutex` once the
  // work has ended.
  void RethrowFailure() {
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }

  // Guards what the owner hands the work and what the work hands back;
  // `changed` is notified whenever either side changed it.
  std::mutex mutex;
  std::condition_variable changed;

 private:
  WorkerPool& pool_;
  int started_ = 0;  // the owner's own: helpers started since the last Stop
  int running_ = 0;  // under `mutex`: helpers whose work has not ended
  bool stopping_ = false;
  std::exception_ptr failure_;
};

}  // namespace ostrel

// The skeleton every helper thread of the run shares: started when wanted
// and when the system gives one, handed work under one lock, told to stop,
// joined, and what the work threw kept for the owner to throw again. One
// skeleton may run several threads, which share its lock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/signals.h"

namespace ostrel {

class HelperThread {
 public:
  HelperThread() = default;
  ~HelperThread() { Stop(); }  // what the work threw is lost
  HelperThread(const HelperThread&) = delete;
  HelperThread& operator=(const HelperThread&) = delete;

  // Runs `work` on a new thread, which leaves the signals to the main
  // thread; each call adds a thread with its own copy of `work`. False when
  // no thread can be had: the owner then does the work itself, or with the
  // threads it has.
  template <typename Work>
  bool Start(Work work) {
    try {
      threads_.emplace_back([this, work = std::move(work)]() mutable {
        platform::KeepSignalsFromThisThread();
        std::exception_ptr failure;
        try {
          work();
        } catch (...) {
          failure = std::current_exception();
        }
        {
          std::lock_guard lock(mutex);
          if (!failure_) failure_ = std::move(failure);  // the first one counts
        }
        changed.notify_all();
      });
      return true;
    } catch (const std::system_error&) {
      return false;
    } catch (const std::bad_alloc&) {
      return false;  // no memory for the thread is no thread
    }
  }
  bool Running() const { return !threads_.empty(); }

  // Tells the work to stop, wakes it and waits until every thread has ended.
  void Stop() {
    if (threads_.empty()) return;
    {
      std::lock_guard lock(mutex);
      stopping_ = true;
    }
    changed.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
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
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::vector<std::thread> threads_;
};

}  // namespace ostrel

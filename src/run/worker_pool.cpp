#include "run/worker_pool.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

#include "platform/processors.h"
#include "platform/signals.h"

namespace ostrel {

WorkerPool::WorkerPool(int most) : most_(std::max(most, 0)) {}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

int WorkerPool::WorkersForThisMachine() { return platform::ProcessorsAvailable() - 1; }

bool WorkerPool::TryStart(std::function<void()> task) {
  std::unique_lock lock(mutex_);
  if (ending_) return false;
  if (idle_ > 0) {
    handedOver_.push_back(std::move(task));
    --idle_;  // this worker is spoken for
    lock.unlock();
    wake_.notify_one();
    return true;
  }
  if (static_cast<int>(threads_.size()) >= most_) return false;
  try {
    threads_.emplace_back([this, first = std::move(task)]() mutable { Work(std::move(first)); });
    return true;
  } catch (const std::system_error&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;  // no memory for the thread is no thread
  }
}

void WorkerPool::Work(std::function<void()> task) {
  platform::KeepSignalsFromThisThread();
  for (;;) {
    task();
    task = nullptr;  // what it holds goes before the worker waits
    std::unique_lock lock(mutex_);
    ++idle_;
    wake_.wait(lock, [&] { return ending_ || !handedOver_.empty(); });
    if (handedOver_.empty()) return;  // ending
    task = std::move(handedOver_.back());
    handedOver_.pop_back();
  }
}

}  // namespace ostrel

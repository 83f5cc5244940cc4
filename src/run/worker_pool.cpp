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

bool WorkerPool::TryStart(Task task) {
  std::unique_lock lock(mutex_);
  if (ending_) return false;
  if (free_ > 0) {
    handedOver_.push_back(std::move(task));
    --free_;  // this worker is spoken for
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

void WorkerPool::Work(Task task) {
  platform::KeepSignalsFromThisThread();
  for (;;) {
    if (task.work) {
      bool outOfMemory = false;
      try {
        task.work();
      } catch (const std::bad_alloc&) {
        outOfMemory = true;
      }
      task.work = nullptr;  // what it holds goes before the group learns of the end
      // Free again before the group's owner can see the end, so that the
      // owner's next tasks find this worker.
      {
        std::lock_guard lock(mutex_);
        ++free_;
      }
      task.group->Ended(outOfMemory);
    }
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [&] { return ending_ || !handedOver_.empty(); });
    if (handedOver_.empty()) return;  // ending
    task = std::move(handedOver_.back());
    handedOver_.pop_back();
  }
}

TaskGroup::~TaskGroup() { WaitForTasks(); }

bool TaskGroup::Start(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    ++running_;
  }
  bool started = false;
  try {
    started = pool_.TryStart({std::move(work), this});
  } catch (const std::bad_alloc&) {
    // no memory for the task is no task
  }
  if (started) {
    ++started_;
  } else {
    std::lock_guard lock(mutex_);
    --running_;
  }
  return started;
}

void TaskGroup::Ended(bool outOfMemory) {
  std::lock_guard lock(mutex_);
  outOfMemory_ = outOfMemory_ || outOfMemory;
  --running_;
  // Under the lock: the group may go as soon as its owner sees 0.
  ended_.notify_all();
}

void TaskGroup::WaitForTasks() {
  if (started_ == 0) return;
  std::unique_lock lock(mutex_);
  ended_.wait(lock, [&] { return running_ == 0; });
  started_ = 0;
}

void TaskGroup::Wait() {
  WaitForTasks();
  std::lock_guard lock(mutex_);
  if (std::exchange(outOfMemory_, false)) throw std::bad_alloc();
}

}  // namespace ostrel

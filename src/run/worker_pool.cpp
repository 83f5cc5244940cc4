#include "run/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>
#include <utility>

#include "platform/processors.h"
#include "platform/signals.h"

namespace ostrel {

int WorkerPool::WorkersForThisMachine() { return platform::ProcessorsAvailable() - 1; }

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  handed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void WorkerPool::Work() {
  platform::KeepSignalsFromThisThread();
  std::unique_lock lock(mutex_);
  for (;;) {
    handed_.wait(lock, [&] { return ending_ || !tasks_.empty(); });
    if (tasks_.empty()) return;
    Task task = std::move(tasks_.back());
    tasks_.pop_back();
    lock.unlock();
    task.work();
    task.work = nullptr;  // what it holds goes before the group learns of the end
    lock.lock();
    // Free before the owner sees the end, so that its next tasks find this
    // worker; told under the lock, as the group may go once it sees it.
    ++free_;
    --task.group->running_;
    ended_.notify_all();
  }
}

bool TaskGroup::Start(std::function<void()> work) {
  std::unique_lock lock(pool_.mutex_);
  try {
    if (pool_.free_ == 0) {
      if (static_cast<int>(pool_.threads_.size()) >= pool_.most_) return false;
      pool_.threads_.emplace_back([&pool = pool_] { pool.Work(); });
      ++pool_.free_;
    }
    pool_.tasks_.push_back({std::move(work), this});
  } catch (const std::system_error&) {
    return false;  // the system gives no thread
  } catch (const std::bad_alloc&) {
    return false;  // no memory for the task is no task
  }
  --pool_.free_;
  ++running_;
  lock.unlock();
  pool_.handed_.notify_one();
  return true;
}

TaskGroup::~TaskGroup() {
  std::unique_lock lock(pool_.mutex_);
  pool_.ended_.wait(lock, [&] { return running_ == 0; });
}

PartThreads::PartThreads(WorkerPool& pool, int helpers)
    : pool_(pool), width_(1 + static_cast<std::size_t>(std::clamp(helpers, 0, pool.Most()))) {}

void PartThreads::RunParts(std::size_t count, const std::function<void(std::size_t)>& part) {
  std::atomic<std::size_t> next{0};
  auto takeParts = [&] {
    for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) part(i);
  };
  // A helper for a single part costs more than it saves. Made last, the
  // group waits for the helpers before the parts' counter goes.
  TaskGroup helpers(pool_);
  for (std::size_t i = 1; i < std::min(width_, count); ++i) {
    if (!helpers.Start(takeParts)) break;
  }
  takeParts();
}

}  // namespace ostrel

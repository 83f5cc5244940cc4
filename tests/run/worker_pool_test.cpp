#include "run/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace ostrel {
namespace {

// Holds the tasks that wait on it until it is opened.
class Gate {
 public:
  void Wait() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
  }
  void WaitForWaiting(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return waiting_ == count; });
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int waiting_ = 0;
  bool open_ = false;
};

TEST(WorkerPool, StartsNoMoreTasksAtOnceThanItHasWorkers) {
  for (const int most : {0, 1, 3}) {
    SCOPED_TRACE(most);
    WorkerPool pool(most);
    Gate gate;
    for (int i = 0; i < most; ++i) EXPECT_TRUE(pool.TryStart([&] { gate.Wait(); }));
    gate.WaitForWaiting(most);
    EXPECT_FALSE(pool.TryStart([] {}));
    gate.Open();
  }
}

// Round after round of tasks finds the workers of the rounds before: the
// threads are made once.
TEST(WorkerPool, ItsWorkersAreKeptForTheNextTasks) {
  WorkerPool pool(2);
  std::mutex mutex;
  std::set<std::thread::id> threads;
  std::atomic<int> done{0};
  int started = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (started < 200 && std::chrono::steady_clock::now() < until) {
    const bool taken = pool.TryStart([&] {
      {
        std::lock_guard lock(mutex);
        threads.insert(std::this_thread::get_id());
      }
      ++done;
    });
    if (taken) {
      ++started;
    } else {
      std::this_thread::yield();  // both busy: one is free again soon
    }
  }
  EXPECT_EQ(started, 200);
  while (done < started && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  std::lock_guard lock(mutex);
  EXPECT_LE(threads.size(), 2u);
  EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
}

}  // namespace
}  // namespace ostrel

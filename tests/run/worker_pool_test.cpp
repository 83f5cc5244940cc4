#include "run/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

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
    TaskGroup tasks(pool);
    for (int i = 0; i < most; ++i) EXPECT_TRUE(tasks.Start([&] { gate.Wait(); }));
    gate.WaitForWaiting(most);
    EXPECT_FALSE(tasks.Start([] {}));
    gate.Open();
  }
}

// Once a group's tasks are waited for, their workers take the next tasks
// at once, round after round: the threads are made once, and a stage that
// follows another finds every worker free.
TEST(WorkerPool, ItsWorkersAreFreeForTheNextTasksOnceWaitedFor) {
  WorkerPool pool(2);
  std::mutex mutex;
  std::set<std::thread::id> threads;
  for (int round = 0; round < 100; ++round) {
    TaskGroup tasks(pool);
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(tasks.Start([&] {
        std::lock_guard lock(mutex);
        threads.insert(std::this_thread::get_id());
      })) << "round "
          << round;
    }
  }
  EXPECT_LE(threads.size(), 2u);
  EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
}

// Every part once, whatever the helpers and the parts, and done when
// RunParts returns.
TEST(PartThreads, CallsEachPartOnce) {
  for (const int helpers : {0, 1, 3}) {
    for (const std::size_t count :
         {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{500}}) {
      SCOPED_TRACE(std::to_string(helpers) + " helpers, " + std::to_string(count) + " parts");
      WorkerPool pool(helpers);
      PartThreads parts(pool, helpers);
      EXPECT_EQ(parts.Width(), static_cast<std::size_t>(helpers) + 1);
      std::vector<std::atomic<int>> calls(count);
      parts.RunParts(count, [&](std::size_t part) { ++calls[part]; });
      for (std::size_t part = 0; part < count; ++part) EXPECT_EQ(calls[part].load(), 1) << part;
    }
  }
}

}  // namespace
}  // namespace ostrel

// The run's helper threads, one pool for every stage.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "conversion/shared_check.h"

namespace ostrel {

class TaskGroup;

// At most `most` threads, made as they are first wanted and kept for the
// rest of the run. Sized one fewer than the processors, a run never has
// more threads than processors, the main thread included.
class WorkerPool {
 public:
  explicit WorkerPool(int most) : most_(most > 0 ? most : 0) {}
  ~WorkerPool();  // ends the threads once their tasks have returned
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int Most() const { return most_; }
  static int WorkersForThisMachine();

 private:
  friend class TaskGroup;
  struct Task {
    std::function<void()> work;
    TaskGroup* group;
  };
  void Work();

  const int most_;
  std::vector<std::thread> threads_;
  // Under mutex_, with what each TaskGroup counts.
  std::mutex mutex_;
  std::condition_variable handed_;  // a task, or the end
  std::condition_variable ended_;   // a task returned
  std::vector<Task> tasks_;
  int free_ = 0;
  bool ending_ = false;
};

// Tasks started together on a pool's workers and waited for together.
class TaskGroup {
 public:
  explicit TaskGroup(WorkerPool& pool) : pool_(pool) {}
  ~TaskGroup();  // returns once every task has returned
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;

  // Starts `work` on a free worker: false when there is none, and the
  // caller does without it. `work` must not throw: it hands any error back
  // as a value.
  bool Start(std::function<void()> work);

 private:
  friend class WorkerPool;

  WorkerPool& pool_;
  int running_ = 0;
};

// Up to `helpers` workers of `pool` and the calling thread take the parts
// in turn.
class PartThreads final : public PartRunner {
 public:
  PartThreads(WorkerPool& pool, int helpers);

  std::size_t Width() const override { return width_; }
  void RunParts(std::size_t count, const std::function<void(std::size_t)>& part) override;

 private:
  WorkerPool& pool_;
  std::size_t width_;
};

}  // namespace ostrel

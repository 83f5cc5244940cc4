// The run's worker threads, one pool for every stage.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ostrel {

class TaskGroup;

// At most `most` threads, made as they are first wanted and kept for the
// rest of the run. Sized one fewer than the processors, a run never has
// more threads than processors, the main thread included; the stages take
// turns with them instead of each making threads of its own. Tasks are
// started through a TaskGroup.
class WorkerPool {
 public:
  explicit WorkerPool(int most);
  ~WorkerPool();  // waits for the tasks under way, then ends the threads
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The most workers the pool will have: none on a single processor.
  int Most() const { return most_; }

  // The pool for a run on this machine: one worker fewer than its
  // processors.
  static int WorkersForThisMachine();

 private:
  friend class TaskGroup;
  struct Task {
    std::function<void()> work;
    TaskGroup* group = nullptr;
  };
  // Hands `task` to a worker that starts it at once: one that is free, or
  // a new one while the pool has room. False when every worker is busy or
  // the system gives no thread.
  bool TryStart(Task task);
  void Work(Task task);

  const int most_;
  std::mutex mutex_;
  std::condition_variable wake_;
  // Under mutex_: tasks handed to free workers and not taken yet, the free
  // workers that none was handed to, and whether the pool is ending.
  std::vector<Task> handedOver_;
  int free_ = 0;
  bool ending_ = false;
  std::vector<std::thread> threads_;
};

// Tasks started together on a pool's workers and waited for together.
// Once Wait returns, their workers are free for the next tasks.
class TaskGroup {
 public:
  explicit TaskGroup(WorkerPool& pool) : pool_(pool) {}
  ~TaskGroup();  // waits for the tasks; a task's running out of memory is lost
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;

  // Starts `work` on a free worker: false when there is none, and the
  // caller does without it.
  bool Start(std::function<void()> work);
  // Tasks started since the last Wait.
  int Started() const { return started_; }
  // Returns once every task started has returned. A task hands its own
  // errors back as values; it may only run out of memory, which Wait
  // throws as bad_alloc here.
  void Wait();

 private:
  friend class WorkerPool;
  // Called by the worker, after its work, as the last use of the group.
  void Ended(bool outOfMemory);
  void WaitForTasks();

  WorkerPool& pool_;
  int started_ = 0;  // the owner's own
  std::mutex mutex_;
  std::condition_variable ended_;
  // Under mutex_: tasks that have not returned, and whether one ran out of
  // memory.
  int running_ = 0;
  bool outOfMemory_ = false;
};

}  // namespace ostrel

// The run's worker threads, one pool for every stage.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ostrel {

// At most `most` threads, made as they are first wanted and kept for the
// rest of the run. Sized one fewer than the processors, a run never has
// more threads than processors, the main thread included; the stages take
// turns with them instead of each making threads of its own.
class WorkerPool {
 public:
  explicit WorkerPool(int most);
  ~WorkerPool();  // waits for the tasks under way, then ends the threads
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Hands `task` to a worker that starts it at once: one that is idle, or
  // a new one while the pool has room. False when every worker is busy or
  // the system gives no thread; the caller then does without. A task must
  // not throw.
  bool TryStart(std::function<void()> task);

  // The most workers the pool will have: none on a single processor.
  int Most() const { return most_; }

  // The pool for a run on this machine: one worker fewer than its
  // processors.
  static int WorkersForThisMachine();

 private:
  void Work(std::function<void()> task);

  const int most_;
  std::mutex mutex_;
  std::condition_variable wake_;
  // Under mutex_: tasks handed to idle workers and not taken yet, the
  // workers waiting for a task that none was handed to, and whether the
  // pool is ending.
  std::vector<std::function<void()>> handedOver_;
  int idle_ = 0;
  bool ending_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace ostrel

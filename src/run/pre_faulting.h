// Fresh memory pre-faulted on the pool's workers ahead of the code that
// fills it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <span>
#include <vector>

#include "run/worker_pool.h"

namespace ostrel {

// A fault for each page as the reading first writes it costs more than the
// reading itself: the system must find and clear the page under the reader.
// Up to `threads` workers have the system pre-fault the blocks a large page
// at a time, in order, from the start of the first, while the reading goes
// on. They never write to them.
class PreFaulting {
 public:
  PreFaulting(std::vector<std::span<char>> blocks, WorkerPool& pool, int threads);
  ~PreFaulting();  // stops the workers and waits for them; the blocks may go then
  PreFaulting(const PreFaulting&) = delete;
  PreFaulting& operator=(const PreFaulting&) = delete;

 private:
  void Work();

  struct LargePage {
    char* at;
    std::size_t length;  // a large page, or what is left of a block
  };
  std::vector<LargePage> pages_;  // in order
  std::atomic<std::size_t> next_{0};
  // Every worker there, or as many as could be had. A lock and a condition
  // rather than an atomic wait, which with mingw's libstdc++ can miss its
  // notification and wait for ever.
  std::mutex startMutex_;
  std::condition_variable startedChanged_;
  bool started_ = false;  // under startMutex_
  std::atomic<bool> stopping_{false};
  TaskGroup workers_;  // last: they end before the rest goes
};

}  // namespace ostrel

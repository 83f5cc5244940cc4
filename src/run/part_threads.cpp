/*
 * Threads draw part indices from one shared counter, so each index goes to one thread only.
 */
#include "run/part_threads.h"

#include <algorithm>
#include <atomic>

namespace ostrel {

PartThreads::PartThreads(WorkerPool& pool, int helpers)
    : pool_(pool), width_(1 + static_cast<std::size_t>(std::clamp(helpers, 0, pool.Most()))) {}

void PartThreads::RunParts(std::size_t count, const std::function<void(std::size_t)>& part) {
  std::atomic<std::size_t> next{0};
  auto takeParts = [&] {
    for (std::size_t index; (index = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
      part(index);
    }
  };
  // Waking a worker for a single part costs more than it saves.
  TaskGroup helpers(pool_);
  const std::size_t wanted = count > 0 ? std::min(width_, count) - 1 : 0;
  for (std::size_t i = 0; i < wanted; ++i) {
    if (!helpers.Start(takeParts)) break;
  }
  takeParts();
  helpers.Wait();
}

}  // namespace ostrel

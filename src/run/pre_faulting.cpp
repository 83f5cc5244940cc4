#include "run/pre_faulting.h"

#include <algorithm>

#include "platform/memory_advice.h"

namespace ostrel {

PreFaulting::PreFaulting(std::vector<std::span<char>> blocks, WorkerPool& pool, int threads)
    : workers_(pool) {
  // A large page at a time: each worker's call clears one, and the reading,
  // which follows from the start, finds the pages before it pre-faulted.
  for (const std::span<char> block : blocks) {
    for (std::size_t from = 0; from < block.size(); from += platform::kLargePageSize) {
      pages_.push_back(
          {block.data() + from, std::min(platform::kLargePageSize, block.size() - from)});
    }
  }
  for (int i = 0; i < threads && !pages_.empty(); ++i) {
    if (!workers_.Start([this] { Work(); })) break;
  }
  // While the system pre-faults a page it holds the process's map of its memory,
  // which starting a thread must change: so none pre-faults until all are there.
  {
    std::lock_guard lock(startMutex_);
    started_ = true;
  }
  startedChanged_.notify_all();
}

PreFaulting::~PreFaulting() {
  stopping_ = true;
  // workers_ then waits for them.
}

void PreFaulting::Work() {
  {
    std::unique_lock lock(startMutex_);
    startedChanged_.wait(lock, [&] { return started_; });
  }
  while (!stopping_.load(std::memory_order_relaxed)) {
    const std::size_t index = next_.fetch_add(1, std::memory_order_relaxed);
    if (index >= pages_.size()) return;
    // The host cannot: the code that fills the blocks faults them in itself.
    if (!platform::PreFault(pages_[index].at, pages_[index].length)) {
      stopping_ = true;
    }
  }
}

}  // namespace ostrel

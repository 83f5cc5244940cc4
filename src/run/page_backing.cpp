#include "run/page_backing.h"

#include <algorithm>

#include "platform/memory_advice.h"

namespace ostrel {
namespace {

// A large page at a time: each thread's call clears one, and the reading,
// which follows from the start, finds the stretches before it backed.
constexpr std::size_t kStretch = platform::kLargePageSize;

}  // namespace

PageBacking::PageBacking(std::vector<std::span<char>> blocks, WorkerPool& pool, int threads)
    : helpers_(pool) {
  for (const std::span<char> block : blocks) {
    if (!block.empty()) blocks_.push_back(block);
  }
  for (int i = 0; i < threads; ++i) {
    if (!helpers_.Start([this] { Work(); })) break;
  }
  // While the system backs a page it holds the process's map of its memory,
  // which starting a thread must change: so none backs until all are there.
  {
    std::lock_guard lock(helpers_.mutex);
    started_ = true;
  }
  helpers_.changed.notify_all();
}

PageBacking::~PageBacking() { helpers_.Stop(); }

void PageBacking::Work() {
  std::unique_lock lock(helpers_.mutex);
  helpers_.Wait(lock, [&] { return started_ || helpers_.Stopping(); });
  while (block_ < blocks_.size() && !helpers_.Stopping()) {
    const std::span<char> block = blocks_[block_];
    const std::size_t from = next_;
    const std::size_t length = std::min(kStretch, block.size() - from);
    next_ += length;
    if (next_ == block.size()) {
      ++block_;
      next_ = 0;
    }
    lock.unlock();
    const bool backed = platform::BackForWriting(block.data() + from, length);
    lock.lock();
    // The host cannot: the code that fills the blocks backs them itself.
    if (!backed) block_ = blocks_.size();
  }
}

}  // namespace ostrel

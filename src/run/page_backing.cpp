#include "run/page_backing.h"

#include <algorithm>

#include "platform/memory_advice.h"

namespace ostrel {
namespace {

// A large page at a time: each thread's call clears one, and the reading,
// which follows from the start, finds the stretches before it backed.
constexpr std::size_t kStretch = platform::kLargePageSize;

}  // namespace

PageBacking::PageBacking(char* block, std::size_t size, int threads) : block_(block), size_(size) {
  for (int i = 0; i < threads; ++i) {
    if (!helpers_.Start([this] { Work(); })) break;
  }
}

PageBacking::~PageBacking() { helpers_.Stop(); }

void PageBacking::Work() {
  std::unique_lock lock(helpers_.mutex);
  while (next_ < size_ && !helpers_.Stopping()) {
    const std::size_t from = next_;
    const std::size_t length = std::min(kStretch, size_ - from);
    next_ += length;
    lock.unlock();
    const bool backed = platform::BackForWriting(block_ + from, length);
    lock.lock();
    // The host cannot: the reading's own faults back the rest.
    if (!backed) next_ = size_;
  }
}

}  // namespace ostrel

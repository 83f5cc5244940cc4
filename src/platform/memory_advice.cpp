#include "platform/memory_advice.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace ostrel::platform {
namespace {

// Advice covers whole pages only: gives it for those wholly inside the
// block, 0 when there are none.
[[maybe_unused]] int AdviseWholePages(void* block, std::size_t size, int advice) {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + page - 1) / page * page;
  const std::uintptr_t end = (start + size) / page * page;
  if (end <= first) return 0;
  return ::madvise(reinterpret_cast<void*>(first), end - first, advice);
}

}  // namespace

void AdviseFilledOnce(void* block, std::size_t size) {
#ifdef MADV_HUGEPAGE
  AdviseWholePages(block, size, MADV_HUGEPAGE);
#else
  (void)block;
  (void)size;
#endif
}

bool BackForWriting(void* block, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
  // A system older than the advice refuses it.
  return AdviseWholePages(block, size, MADV_POPULATE_WRITE) == 0;
#else
  (void)block;
  (void)size;
  return false;
#endif
}

}  // namespace ostrel::platform

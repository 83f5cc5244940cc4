#include "platform/memory_advice.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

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

bool PreFault(void* block, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
  // A system older than the advice refuses it.
  return AdviseWholePages(block, size, MADV_POPULATE_WRITE) == 0;
#else
  (void)block;
  (void)size;
  return false;
#endif
}

void AllocateBesidePreFaulting() {
#if defined(__GLIBC__)
  // The helpers allocate little: they share the main heap rather than each
  // map one of its own. Blocks below 32 MiB come from the heap too, which
  // grows here, once, by 20 MiB or more, and shrinks only when 64 MiB of it
  // are free. What of it is never touched takes no memory.
  ::mallopt(M_ARENA_MAX, 1);
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
  ::mallopt(M_TOP_PAD, 16 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
  void* volatile grown = std::malloc(std::size_t{4} << 20);
  std::free(grown);
#endif
}

}  // namespace ostrel::platform

// Advice to the host about how a large block of memory will be used.
#pragma once

#include <cstddef>

namespace ostrel::platform {

// The host's large pages: a block that starts at a multiple of this size
// can be mapped with them from its first byte.
inline constexpr std::size_t kLargePageSize = std::size_t{2} << 20;

// The block will be filled once from start to end and then read through:
// the host may map it with large pages, so that filling it costs a page
// fault every 2 MiB rather than every 4 KiB. Only advice; nothing fails.
void AdviseFilledOnce(void* block, std::size_t size);

// Has the host pre-fault the block now, as writing to each of its pages
// would, without changing what it holds: so it may run beside the code
// that fills the block. False where the host cannot; the pages are then
// faulted in as they are first written.
bool PreFault(void* block, std::size_t size);

// Helper threads are about to have the system pre-fault memory while the
// main thread and others allocate: the allocator is asked to change the
// map of the process's memory seldom, since each change waits for a page
// being pre-faulted, and every page fault waits behind it. Only advice.
void AllocateBesidePreFaulting();

}  // namespace ostrel::platform

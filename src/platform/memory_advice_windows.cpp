#include "platform/memory_advice.h"

namespace ostrel::platform {

// Large pages on Windows are given only to a process holding the privilege
// to lock memory, and only at allocation; there is no advice to give.
void AdviseFilledOnce(void*, std::size_t) {}

// Committed memory is faulted in as it is first touched, and no call
// pre-faults it without touching it.
bool PreFault(void*, std::size_t) { return false; }

// Nothing is pre-faulted, so allocating waits for nothing.
void AllocateBesidePreFaulting() {}

}  // namespace ostrel::platform

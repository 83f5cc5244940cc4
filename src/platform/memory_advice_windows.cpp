#include "platform/memory_advice.h"

namespace ostrel::platform {

// Large pages on Windows are given only to a process holding the privilege
// to lock memory, and only at allocation; there is no advice to give.
void AdviseFilledOnce(void*, std::size_t) {}

// Committed memory is backed as it is first touched, and no call backs it
// ahead without touching it.
bool BackForWriting(void*, std::size_t) { return false; }

// Nothing is backed ahead, so allocating waits for nothing.
void AllocateBesideBacking() {}

}  // namespace ostrel::platform

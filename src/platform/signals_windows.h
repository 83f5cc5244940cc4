// What the Windows console's control handler notes, for the waits of the
// Windows console and streams.
#pragma once

namespace ostrel::platform {

// An event that is set once an event that ends the run has come (the
// HANDLE, as void*), so that a wait for a key can wait for it too.
void* EndingEvent();

}  // namespace ostrel::platform

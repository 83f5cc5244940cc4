#include "platform/processors.h"

#include <windows.h>

#include <bit>

namespace ostrel::platform {

int ProcessorsAvailable() {
  // The process's affinity (start /affinity), within its processor group.
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system)) return 1;
  const int count = std::popcount(static_cast<unsigned long long>(process));
  return count > 0 ? count : 1;
}

}  // namespace ostrel::platform

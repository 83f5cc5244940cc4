/*
 * Decides how far ahead of a write to preallocate.
 */
#include "platform/preallocation.h"

#include <algorithm>

namespace ostrel::platform {

PreallocatedRange Preallocation::Before(std::uint64_t position, std::size_t size) const {
  const std::uint64_t end = position + size;
  if (refused_ || end <= end_ || end < kLeastFileToPreallocate) return {};
  // 1 MiB written at 3 MiB: end 4, length 5, reaching 8 MiB.
  const std::uint64_t ahead = std::min(end, kMostPreallocatedAhead);
  return {position, size + ahead};
}

}  // namespace ostrel::platform

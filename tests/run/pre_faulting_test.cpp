// The memory is pre-faulted ahead of the reading without a byte of it changed,
// whatever the reading wrote there meanwhile.
#include "run/pre_faulting.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>

#include "platform/memory_advice.h"

namespace ostrel {
namespace {

TEST(PreFaulting, LeavesWhatTheBlockHoldsAsItWas) {
  constexpr std::size_t kSize = std::size_t{9} << 20;
  constexpr std::size_t kAlign = platform::kLargePageSize;
  char* block = static_cast<char*>(::operator new[](kSize, std::align_val_t{kAlign}));
  // The first MiB written before, the rest while the threads back it, as
  // two blocks, the second one's start and the first one's end not on a
  // page.
  for (std::size_t at = 0; at < (std::size_t{1} << 20); ++at) block[at] = static_cast<char>(at * 7);
  {
    constexpr std::size_t kFirst = (std::size_t{4} << 20) + 1000;
    WorkerPool pool(3);
    PreFaulting preFaulting({{block, kFirst}, {block + kFirst + 3000, kSize - kFirst - 3000}}, pool, 3);
    for (std::size_t at = std::size_t{1} << 20; at < kSize; ++at) block[at] = static_cast<char>(at * 7);
  }
  std::size_t wrong = 0;
  for (std::size_t at = 0; at < kSize; ++at) wrong += block[at] != static_cast<char>(at * 7);
  EXPECT_EQ(wrong, 0u);
  ::operator delete[](block, std::align_val_t{kAlign});
}

}  // namespace
}  // namespace ostrel

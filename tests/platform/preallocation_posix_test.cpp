// The preallocation's decisions through a file's life: each write that
// goes to the file, and the range the host asks fallocate for before it.
#include "platform/host_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ostrel::platform {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

struct Step {
  std::uint64_t position;  // where the write goes
  std::uint64_t size;
  PreallocatedRange range;  // what is preallocated first; length 0: nothing
};

TEST(Preallocation, ASmallFileIsNotPreallocatedALargeOneAheadOfItsWrites) {
  constexpr std::uint64_t kKiB = 1024;
  const std::vector<Step> steps = {
      // Small: not worth the calls.
      {0, 256 * kKiB, {}},
      // Reaches 1 MiB: preallocated for as much again, to 2 MiB.
      {768 * kKiB, 256 * kKiB, {768 * kKiB, 256 * kKiB + kMiB}},
      // Up to what was preallocated: nothing.
      {kMiB, kMiB, {}},
      // Past it: as much again as the file will hold, to 4 MiB + 200.
      {2 * kMiB - 100, 200, {2 * kMiB - 100, 200 + 2 * kMiB + 100}},
      {3 * kMiB, kMiB + 200, {}},
      // At most 64 MiB ahead, to 165 MiB.
      {100 * kMiB, kMiB, {100 * kMiB, kMiB + 64 * kMiB}},
      {164 * kMiB, 2 * kMiB, {164 * kMiB, 2 * kMiB + 64 * kMiB}},
  };
  std::uint64_t preallocatedEnd = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << "write of " << step.size << " at " << step.position);
    const PreallocatedRange range = PreallocationBefore(preallocatedEnd, step.position, step.size);
    EXPECT_EQ(range.offset, step.range.offset);
    EXPECT_EQ(range.length, step.range.length);
    if (range.length != 0) preallocatedEnd = range.offset + range.length;
  }
}

// A refusal leaves the end at the largest there is: the system is not
// asked again.
TEST(Preallocation, ARefusalIsFinal) {
  ASSERT_NE(PreallocationBefore(0, 0, 2 * kMiB).length, 0u);
  EXPECT_EQ(PreallocationBefore(UINT64_MAX, 0, 2 * kMiB).length, 0u);
  EXPECT_EQ(PreallocationBefore(UINT64_MAX, 10 * kMiB, 100 * kMiB).length, 0u);
}

}  // namespace
}  // namespace ostrel::platform

// The copy of a record's digits refuses a run with a line end in it, or any
// byte below 0x0E, at any place of its moves; it keeps every other byte.
#include "scans/byte_search.h"

#include <gtest/gtest.h>

#include <string>

namespace ostrel {
namespace {

TEST(CopyWithoutLineEnd, RefusesEveryByteBelow0EAtEveryPlace) {
  for (const std::size_t size : {16u, 17u, 31u, 42u, 74u}) {
    for (std::size_t at = 0; at < size; ++at) {
      for (unsigned byte = 0; byte < 256; ++byte) {
        std::string run(size, 'A');
        run[at] = static_cast<char>(byte);
        std::string copy(size, '\0');
        const bool copied = CopyWithoutLineEnd(run.data(), size, copy.data());
        ASSERT_EQ(copied, byte > 0x0D) << size << ": " << byte << " at " << at;
        if (copied) {
          ASSERT_EQ(copy, run) << size << ": " << byte << " at " << at;
        }
      }
    }
  }
}

}  // namespace
}  // namespace ostrel

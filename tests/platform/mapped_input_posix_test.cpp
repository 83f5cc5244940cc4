// A mapped input that gets shorter: reads past its new end find zeros on
// any thread, and the mapping says that it got shorter.
#include "platform/mapped_input.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace ostrel::platform {
namespace {

TEST(MappedInput, AFileCutShortReadsAsZerosAndSaysSo) {
  testing::TempDir dir;
  const std::size_t size = std::size_t{4} << 20;
  dir.Write("IN.OBJ", std::string(size, 'A'));
  const int file = ::open(dir.File("IN.OBJ").c_str(), O_RDONLY);
  ASSERT_GE(file, 0);
  {
    MappedInput mapped;
    ASSERT_FALSE(mapped.Map(file, size));
    const std::string_view bytes = mapped.Bytes();
    ASSERT_EQ(bytes.size(), size);
    EXPECT_EQ(bytes[size - 1], 'A');
    EXPECT_FALSE(mapped.GotShorter());
    ASSERT_EQ(::truncate(dir.File("IN.OBJ").c_str(), 4096), 0);
    // Two threads read the part that is gone, each page of it.
    std::vector<std::size_t> nonZero(2);
    std::vector<std::thread> readers;
    for (std::size_t t = 0; t < 2; ++t) {
      readers.emplace_back([&, t] {
        for (std::size_t at = 4096 + t * 2048; at < size; at += 4096) nonZero[t] += bytes[at] != 0;
      });
    }
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(nonZero[0] + nonZero[1], 0u);
    EXPECT_TRUE(mapped.GotShorter());
  }
  // A mapping made afterwards starts afresh.
  MappedInput again;
  ASSERT_FALSE(again.Map(file, 4096));
  EXPECT_EQ(again.Bytes()[4095], 'A');
  EXPECT_FALSE(again.GotShorter());
  ::close(file);
}

TEST(MappedInput, AnEmptyFileHasAnEmptyView) {
  MappedInput mapped;
  EXPECT_FALSE(mapped.Map(-1, 0));
  EXPECT_TRUE(mapped.Bytes().empty());
  EXPECT_FALSE(mapped.GotShorter());
}

}  // namespace
}  // namespace ostrel::platform

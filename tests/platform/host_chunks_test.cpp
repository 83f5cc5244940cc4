// The POSIX host files read ahead and write behind, yet every call sees the
// file as though each had gone to it at once.
#include <gtest/gtest.h>

#include <string>

#include "platform/host_files.h"
#include "support/temp_dir.h"

namespace ostrel::platform {
namespace {

using testing::TempDir;

std::string ReadAt(PosixHostFiles& host, FileHandle handle, std::uint64_t at, std::size_t size) {
  std::string bytes(size, '\0');
  std::size_t got = 0;
  EXPECT_EQ(host.Seek(handle, at), 0);
  EXPECT_EQ(host.Read(handle, bytes.data(), size, got), 0);
  bytes.resize(got);
  return bytes;
}

TEST(HostChunks, WritesBehindAndReadsAheadCoherently) {
  TempDir dir;
  PosixHostFiles host;
  FileHandle handle = kNoHandle;
  ASSERT_EQ(host.Create(dir.File("F"), handle), 0);
  std::string content;
  std::size_t put = 0;
  for (int i = 0; i < 3000; ++i) {  // 1.5 MB in 512-byte blocks, past one chunk
    const std::string block(512, static_cast<char>('a' + i % 26));
    ASSERT_EQ(host.Write(handle, block.data(), block.size(), put), 0);
    content += block;
  }
  std::uint64_t size = 0;
  EXPECT_EQ(host.Size(handle, size), 0);  // what waits counts
  EXPECT_EQ(size, content.size());
  EXPECT_EQ(ReadAt(host, handle, 1000, 600), content.substr(1000, 600));
  // A write after reading ahead lands where the reading stood.
  ASSERT_EQ(host.Write(handle, "XYZ", 3, put), 0);
  content.replace(1600, 3, "XYZ");
  EXPECT_EQ(host.Truncate(handle, 2000), 0);
  content.resize(2000);
  EXPECT_EQ(ReadAt(host, handle, 0, 1 << 21), content);
  EXPECT_EQ(host.Close(handle), 0);
  EXPECT_EQ(dir.Read("F"), content);
}

}  // namespace
}  // namespace ostrel::platform

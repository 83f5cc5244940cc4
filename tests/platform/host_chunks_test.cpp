// The POSIX host files write behind, yet every call sees the file as though
// each had gone to it at once.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "interfaces/text_piece.h"
#include "platform/host_chunk.h"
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

TEST(HostChunks, WritesBehindCoherently) {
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
  // A write after a read lands where the reading stood.
  ASSERT_EQ(host.Write(handle, "XYZ", 3, put), 0);
  content.replace(1600, 3, "XYZ");
  EXPECT_EQ(host.Truncate(handle, 2000), 0);
  content.resize(2000);
  EXPECT_EQ(ReadAt(host, handle, 0, 1 << 21), content);
  EXPECT_EQ(host.Close(handle), 0);
  EXPECT_EQ(dir.Read("F"), content);
}

TEST(HostChunks, WhatWasPreallocatedAheadIsGivenBackAtTheClose) {
  TempDir dir;
  PosixHostFiles host;
  FileHandle handle = kNoHandle;
  ASSERT_EQ(host.Create(dir.File("F"), handle), 0);
  std::string content;
  std::size_t put = 0;
  struct stat info {};
  for (int i = 0; i < 6; ++i) {
    const std::string piece(std::size_t{1} << 20, static_cast<char>('a' + i));
    ASSERT_EQ(host.Write(handle, piece.data(), piece.size(), put), 0);
    content += piece;
    ASSERT_EQ(::stat(dir.File("F").c_str(), &info), 0);
    EXPECT_EQ(static_cast<std::size_t>(info.st_size), content.size());
  }
  ASSERT_EQ(host.Write(handle, "tail", 4, put), 0);
  content += "tail";
  ASSERT_EQ(host.Close(handle), 0);
  EXPECT_EQ(dir.Read("F"), content);
  ASSERT_EQ(::stat(dir.File("F").c_str(), &info), 0);
  EXPECT_LE(static_cast<std::uint64_t>(info.st_blocks) * 512, content.size() + (64 << 10));
}

// The file beneath a chunk, in memory, noting each call the chunk makes.
class NotedFile final : public DirectFile {
 public:
  NotedFile() = default;
  int Write(const char*, std::size_t size, std::size_t& put) override {
    put = size;
    calls.push_back("write " + std::to_string(size));
    return 0;
  }
  void WillWrite(std::size_t size) override { calls.push_back("will " + std::to_string(size)); }

  std::vector<std::string> calls;
};

// The file is told of the chunk's writes before they go out, and a handle
// that does not write behind writes straight through, untold.
TEST(HostChunks, TheFileBeneathIsToldBeforeTheChunksWritesGoOut) {
  NotedFile file;
  HostChunk chunk;
  chunk.Start(true);
  std::size_t put = 0;
  ASSERT_EQ(chunk.Write(file, "0123456789", 10, put), 0);
  EXPECT_EQ(put, 10u);
  const std::string large(kTextPieceSize / 2, 'y');
  ASSERT_EQ(chunk.Write(file, large.data(), large.size(), put), 0);
  EXPECT_EQ(put, large.size());
  EXPECT_EQ(chunk.Settle(file), 0);
  const std::string half = std::to_string(kTextPieceSize / 2);
  const std::string halfAnd10 = std::to_string(kTextPieceSize / 2 + 10);
  EXPECT_EQ(file.calls,
            (std::vector<std::string>{"will " + halfAnd10, "write 10", "write " + half}));

  NotedFile readOnly;
  HostChunk reading;
  reading.Start(false);
  ASSERT_EQ(reading.Write(readOnly, "0123456789", 10, put), 0);
  EXPECT_EQ(readOnly.calls, (std::vector<std::string>{"write 10"}));
}

}  // namespace
}  // namespace ostrel::platform

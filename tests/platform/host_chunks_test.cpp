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

// Reads at positions, from several threads at once, see the file as it is
// and leave the position where it was, so that the reading in order goes
// on from its own position.
TEST(HostChunks, ReadsAtPositionsSideBySideLeaveThePositionAlone) {
  TempDir dir;
  std::string content;
  for (int i = 0; content.size() < (std::size_t{3} << 20); ++i) content += std::to_string(i) + ",";
  dir.Write("F", content);
  PosixHostFiles host;
  FileHandle handle = kNoHandle;
  ASSERT_EQ(host.Open(dir.File("F"), Access::kReadOnly, handle), 0);
  std::string first(100, '\0');
  std::size_t got = 0;
  ASSERT_EQ(host.Read(handle, first.data(), first.size(), got), 0);
  ASSERT_TRUE(host.ReadsAtPositions(handle));
  std::vector<std::string> parts(4, std::string(content.size() / 4 + 10, '\0'));
  std::vector<std::size_t> gots(parts.size(), 0);
  std::vector<std::thread> threads;
  for (std::size_t j = 0; j < parts.size(); ++j) {
    threads.emplace_back([&, j] {
      EXPECT_EQ(host.ReadAt(handle, content.size() / 4 * j, parts[j].data(), parts[j].size(), gots[j]), 0);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t j = 0; j < parts.size(); ++j) {
    EXPECT_EQ(parts[j].substr(0, gots[j]), content.substr(content.size() / 4 * j, parts[j].size()));
  }
  std::string next(50, '\0');
  ASSERT_EQ(host.Read(handle, next.data(), next.size(), got), 0);
  EXPECT_EQ(next, content.substr(100, 50));
  EXPECT_EQ(host.Close(handle), 0);
}

// A file written in large pieces is preallocated ahead of them, but its
// size is always that of its bytes, and after the close it takes the
// blocks of its bytes and no more.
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

TEST(HostChunks, OnlyARegularFileReadsAtPositions) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  PosixHostFiles host;
  EXPECT_FALSE(host.ReadsAtPositions(ends[0]));
  ::close(ends[0]);
  ::close(ends[1]);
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

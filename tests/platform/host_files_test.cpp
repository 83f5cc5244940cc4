// The POSIX host files, thinly, on real files: the calls work and their
// failures come back as errno values.
#include "platform/host_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace ostrel::platform {
namespace {

using testing::TempDir;

TEST(PosixHostFiles, WhatWasPreallocatedAheadIsGivenBackAtTheClose) {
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

TEST(PosixHostFiles, CreatesWritesCutsAndReadsInBlocks) {
  TempDir dir;
  PosixHostFiles host;
  const std::string name = dir.File("F.MOT");
  FileHandle handle = kNoHandle;
  ASSERT_EQ(host.Create(name, handle), 0);
  FileHandle again = kNoHandle;
  EXPECT_EQ(host.Create(name, again), EEXIST);

  const std::string bytes(1200, 'x');
  std::size_t put = 0;
  EXPECT_EQ(host.Write(handle, bytes.data(), bytes.size(), put), 0);
  EXPECT_EQ(put, 1200u);
  EXPECT_EQ(host.Truncate(handle, 1000), 0);
  std::uint64_t size = 0;
  EXPECT_EQ(host.Size(handle, size), 0);
  EXPECT_EQ(size, 1000u);
  EXPECT_EQ(host.Close(handle), 0);

  ASSERT_EQ(host.Open(name, Access::kReadOnly, handle), 0);
  char block[512];
  std::vector<std::size_t> reads;
  for (std::size_t got = 1; got != 0;) {
    ASSERT_EQ(host.Read(handle, block, sizeof block, got), 0);
    reads.push_back(got);
  }
  EXPECT_EQ(reads, (std::vector<std::size_t>{512, 488, 0}));
  // Written through a handle that may only read.
  EXPECT_EQ(host.Write(handle, "y", 1, put), EBADF);
  EXPECT_EQ(host.Close(handle), 0);
}

TEST(PosixHostFiles, RefusalsComeBackAsErrno) {
  TempDir dir;
  PosixHostFiles host;
  FileHandle handle = kNoHandle;
  EXPECT_EQ(host.Open(dir.File("MISSING"), Access::kReadWrite, handle), ENOENT);
  EXPECT_EQ(host.Open(dir.path(), Access::kReadWrite, handle), EISDIR);
  EXPECT_EQ(host.Open(dir.path(), Access::kReadOnly, handle), EISDIR);
  EXPECT_EQ(host.Create(dir.File("NO/SUCH"), handle), ENOENT);
  EXPECT_EQ(host.Open("/dev/full", Access::kReadWrite, handle), 0);
  std::size_t put = 0;
  EXPECT_EQ(host.Write(handle, "AB", 2, put), ENOSPC);
  EXPECT_EQ(put, 0u);
  EXPECT_EQ(host.Close(handle), 0);
  EXPECT_EQ(host.Close(handle), EBADF);
}

TEST(PosixHostFiles, ListsADirectory) {
  TempDir dir;
  dir.Write("a.obj", "");
  dir.Write("B.OBJ", "");
  PosixHostFiles host;
  std::vector<std::string> names;
  ASSERT_EQ(host.ListDirectory(dir.path(), names), 0);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"B.OBJ", "a.obj"}));
  EXPECT_EQ(host.ListDirectory(dir.File("NONE"), names), ENOENT);
}

// The same file by its name, a symbolic link and a hard link; another
// file, and a device, which has no identity of its own.
TEST(PosixHostFiles, IdentifiesAFileByWhateverNameReachesIt) {
  TempDir dir;
  dir.Write("A.OBJ", "a");
  dir.Write("B.OBJ", "a");
  std::filesystem::create_symlink("A.OBJ", dir.File("L.MOT"));
  std::filesystem::create_hard_link(dir.File("A.OBJ"), dir.File("H.MOT"));
  PosixHostFiles host;
  auto identity = [&](const std::string& name) {
    FileHandle handle = kNoHandle;
    FileIdentity found;
    EXPECT_EQ(host.Open(name, Access::kReadOnly, handle), 0) << name;
    EXPECT_EQ(host.Identify(handle, found), 0) << name;
    host.Close(handle);
    return found;
  };
  const FileIdentity a = identity(dir.File("A.OBJ"));
  EXPECT_EQ(identity(dir.File("L.MOT")), a);
  EXPECT_EQ(identity(dir.File("H.MOT")), a);
  EXPECT_EQ(identity(dir.path() + "/./A.OBJ"), a);
  EXPECT_FALSE(identity(dir.File("B.OBJ")) == a);
  FileHandle device = kNoHandle;
  ASSERT_EQ(host.Open("/dev/null", Access::kWriteOnly, device), 0);
  FileIdentity none;
  EXPECT_EQ(host.Identify(device, none), EINVAL);
  host.Close(device);
}

TEST(PosixHostFiles, RenamesOverAFileRemovesAndFollowsLinks) {
  TempDir dir;
  dir.Write("OLD", "old");
  dir.Write("NEW", "new");
  std::filesystem::permissions(dir.File("OLD"), std::filesystem::perms(0604));
  PosixHostFiles host;
  FileHandle old = kNoHandle;
  FileHandle fresh = kNoHandle;
  ASSERT_EQ(host.Open(dir.File("OLD"), Access::kReadOnly, old), 0);
  ASSERT_EQ(host.Open(dir.File("NEW"), Access::kWriteOnly, fresh), 0);
  EXPECT_EQ(host.CopyPermissions(old, fresh), 0);
  host.Close(old);
  host.Close(fresh);
  EXPECT_EQ(std::filesystem::status(dir.File("NEW")).permissions(), std::filesystem::perms(0604));
  EXPECT_EQ(host.Rename(dir.File("NEW"), dir.File("OLD")), 0);
  EXPECT_EQ(dir.Read("OLD"), "new");
  EXPECT_FALSE(dir.Exists("NEW"));
  EXPECT_EQ(host.Rename(dir.File("NEW"), dir.File("OLD")), ENOENT);

  std::filesystem::create_directory(dir.File("sub"));
  std::filesystem::create_symlink("../OLD", dir.File("sub/LINK"));
  std::string target;
  EXPECT_EQ(host.FollowLinks(dir.File("sub/LINK"), target), 0);
  EXPECT_TRUE(std::filesystem::equivalent(target, dir.File("OLD")));
  EXPECT_EQ(std::filesystem::path(target).filename(), "OLD");
  EXPECT_EQ(host.FollowLinks(dir.File("OLD"), target), 0);
  EXPECT_EQ(target, dir.File("OLD"));

  EXPECT_EQ(host.Remove(dir.File("OLD")), 0);
  EXPECT_FALSE(dir.Exists("OLD"));
  EXPECT_EQ(host.Remove(dir.File("OLD")), ENOENT);
}

}  // namespace
}  // namespace ostrel::platform

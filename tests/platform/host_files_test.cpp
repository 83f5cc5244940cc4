// The POSIX host files, thinly, on real files: the calls work and their
// failures come back as errno values with the system's text.
#include "platform/host_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/host_outcomes.h"
#include "support/temp_dir.h"

namespace ostrel::platform {
namespace {

using testing::Code;
using testing::IdentityOf;
using testing::TempDir;

// Space reserved ahead must show neither in the file's size while it is being written nor in its
// disk use after the close.
TEST(PosixHostFiles, WhatWasPreallocatedAheadIsGivenBackAtTheClose) {
  TempDir dir;
  SystemHostFiles host;
  const Result<FileHandle> handle = host.Create(dir.File("F"));
  ASSERT_TRUE(handle);
  std::string content;
  struct stat info {};
  // Six pieces of 1 MiB each; after each one the system itself is asked, so the size must be right
  // on the file and not only in the host's own account.
  for (int i = 0; i < 6; ++i) {
    const std::string piece(std::size_t{1} << 20, static_cast<char>('a' + i));
    ASSERT_EQ(Code(host.Write(*handle, piece.data(), piece.size())), 0);
    content += piece;
    ASSERT_EQ(::stat(dir.File("F").c_str(), &info), 0);
    EXPECT_EQ(static_cast<std::size_t>(info.st_size), content.size());
  }
  // Four bytes more make the content end off a block boundary, at 6291460 bytes.
  ASSERT_EQ(Code(host.Write(*handle, "tail", 4)), 0);
  content += "tail";
  ASSERT_EQ(Code(host.Close(*handle)), 0);
  EXPECT_EQ(dir.Read("F"), content);
  ASSERT_EQ(::stat(dir.File("F").c_str(), &info), 0);
  // st_blocks counts units of 512 bytes whatever the file system's block size. The 64 KiB on top
  // leaves room for rounding up to whole blocks, yet is far too little for a reserved megabyte to
  // hide in.
  EXPECT_LE(static_cast<std::uint64_t>(info.st_blocks) * 512, content.size() + (64 << 10));
}

TEST(PosixHostFiles, CreatesWritesCutsAndReadsInBlocks) {
  TempDir dir;
  SystemHostFiles host;
  const std::string name = dir.File("F.MOT");
  Result<FileHandle> handle = host.Create(name);
  ASSERT_TRUE(handle);
  // Create never takes over an existing file, not even one that the same host has just made and
  // still holds open.
  EXPECT_EQ(Code(host.Create(name)), EEXIST);

  const std::string bytes(1200, 'x');
  EXPECT_EQ(Code(host.Write(*handle, bytes.data(), bytes.size())), 0);
  // The cut comes right after the write, on the same handle, and Size must already answer 1000 of
  // the 1200 bytes before the close.
  EXPECT_EQ(Code(host.Truncate(*handle, 1000)), 0);
  const Result<std::uint64_t> size = host.Size(*handle);
  ASSERT_TRUE(size);
  EXPECT_EQ(*size, 1000u);
  EXPECT_EQ(Code(host.Close(*handle)), 0);

  handle = host.Open(name, Access::kReadOnly);
  ASSERT_TRUE(handle);
  char block[512];
  std::vector<std::size_t> reads;
  // Starts at 1 only to enter the loop. The 1000 bytes come as 512, then a short read of 488, and
  // a read of 0 is the end, not an error.
  for (std::size_t got = 1; got != 0;) {
    const Result<std::size_t> read = host.Read(*handle, block, sizeof block);
    ASSERT_TRUE(read);
    got = *read;
    reads.push_back(got);
  }
  EXPECT_EQ(reads, (std::vector<std::size_t>{512, 488, 0}));
  // Written through a handle that may only read.
  EXPECT_EQ(Code(host.Write(*handle, "y", 1)), EBADF);
  EXPECT_EQ(Code(host.Close(*handle)), 0);
}

TEST(PosixHostFiles, RefusalsComeBackAsErrnoWithTheSystemsText) {
  TempDir dir;
  SystemHostFiles host;
  const Result<FileHandle> missing = host.Open(dir.File("MISSING"), Access::kReadWrite);
  EXPECT_EQ(Code(missing), ENOENT);
  EXPECT_EQ(missing.error().message, "No such file or directory");
  EXPECT_EQ(Code(host.Open(dir.path(), Access::kReadWrite)), EISDIR);
  // POSIX lets open() succeed on a directory for reading only, so this refusal must be made by the
  // host files themselves; for writing the system refuses.
  EXPECT_EQ(Code(host.Open(dir.path(), Access::kReadOnly)), EISDIR);
  EXPECT_EQ(Code(host.Create(dir.File("NO/SUCH"))), ENOENT);
  // /dev/full opens like any file and fails each write with ENOSPC, which gives a full disk
  // without filling one.
  const Result<FileHandle> full = host.Open("/dev/full", Access::kReadWrite);
  ASSERT_TRUE(full);
  const std::optional<Error> written = host.Write(*full, "AB", 2);
  EXPECT_EQ(Code(written), ENOSPC);
  EXPECT_EQ(written->message, "No space left on device");
  // The failure was already reported by Write, so the close succeeds. Closing the same handle
  // again must be refused as EBADF.
  EXPECT_EQ(Code(host.Close(*full)), 0);
  EXPECT_EQ(Code(host.Close(*full)), EBADF);
}

TEST(PosixHostFiles, ListsADirectory) {
  TempDir dir;
  dir.Write("a.obj", "");
  dir.Write("B.OBJ", "");
  SystemHostFiles host;
  Result<std::vector<std::string>> names = host.ListDirectory(dir.path());
  ASSERT_TRUE(names);
  // A directory is listed in no fixed order. Sorted by character code, capitals come before small
  // letters, so B.OBJ stands first.
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, (std::vector<std::string>{"B.OBJ", "a.obj"}));
  EXPECT_EQ(Code(host.ListDirectory(dir.File("NONE"))), ENOENT);
}

// The same file by its name, a symbolic link and a hard link; another
// file, and a device, which has no identity of its own.
TEST(PosixHostFiles, IdentifiesAFileByWhateverNameReachesIt) {
  // A.OBJ and B.OBJ hold the same byte, so an identity drawn from the content or size would
  // wrongly make them equal.
  TempDir dir;
  dir.Write("A.OBJ", "a");
  dir.Write("B.OBJ", "a");
  std::filesystem::create_symlink("A.OBJ", dir.File("L.MOT"));
  std::filesystem::create_hard_link(dir.File("A.OBJ"), dir.File("H.MOT"));
  SystemHostFiles host;
  const FileIdentity a = IdentityOf(host, dir.File("A.OBJ"));
  EXPECT_EQ(IdentityOf(host, dir.File("L.MOT")), a);
  EXPECT_EQ(IdentityOf(host, dir.File("H.MOT")), a);
  EXPECT_EQ(IdentityOf(host, dir.path() + "/./A.OBJ"), a);
  EXPECT_FALSE(IdentityOf(host, dir.File("B.OBJ")) == a);
  const Result<FileHandle> device = host.Open("/dev/null", Access::kWriteOnly);
  ASSERT_TRUE(device);
  EXPECT_EQ(Code(host.Identify(*device)), EINVAL);
  static_cast<void>(host.Close(*device));
}

// These are the steps of replacing a file by a fresh one: the old file's permissions go to the new
// one, which is then renamed over it, and links are followed to find the real name.
TEST(PosixHostFiles, RenamesOverAFileRemovesAndFollowsLinks) {
  TempDir dir;
  dir.Write("OLD", "old");
  dir.Write("NEW", "new");
  // Read for others but not for the group is a mode that a newly made file hardly gets by itself,
  // so finding it on NEW shows that it was copied.
  std::filesystem::permissions(dir.File("OLD"), std::filesystem::perms(0604));
  SystemHostFiles host;
  const Result<FileHandle> old = host.Open(dir.File("OLD"), Access::kReadOnly);
  const Result<FileHandle> fresh = host.Open(dir.File("NEW"), Access::kWriteOnly);
  ASSERT_TRUE(old);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(Code(host.CopyPermissions(*old, *fresh)), 0);
  static_cast<void>(host.Close(*old));
  static_cast<void>(host.Close(*fresh));
  EXPECT_EQ(std::filesystem::status(dir.File("NEW")).permissions(), std::filesystem::perms(0604));
  // OLD exists and is replaced by the rename. NEW is gone afterwards, so the same rename again
  // ends in ENOENT.
  EXPECT_EQ(Code(host.Rename(dir.File("NEW"), dir.File("OLD"))), 0);
  EXPECT_EQ(dir.Read("OLD"), "new");
  EXPECT_FALSE(dir.Exists("NEW"));
  EXPECT_EQ(Code(host.Rename(dir.File("NEW"), dir.File("OLD"))), ENOENT);

  std::filesystem::create_directory(dir.File("sub"));
  // The link's target is relative to the folder the link is in, sub, and not to the working
  // directory, so FollowLinks has to resolve it from there.
  std::filesystem::create_symlink("../OLD", dir.File("sub/LINK"));
  Result<std::string> target = host.FollowLinks(dir.File("sub/LINK"));
  ASSERT_TRUE(target);
  // Compared as files and not as text, since the path returned may still hold a sub/.. part.
  EXPECT_TRUE(std::filesystem::equivalent(*target, dir.File("OLD")));
  EXPECT_EQ(std::filesystem::path(*target).filename(), "OLD");
  target = host.FollowLinks(dir.File("OLD"));
  ASSERT_TRUE(target);
  // A name that is no link comes back exactly as it was given.
  EXPECT_EQ(*target, dir.File("OLD"));

  EXPECT_EQ(Code(host.Remove(dir.File("OLD"))), 0);
  EXPECT_FALSE(dir.Exists("OLD"));
  EXPECT_EQ(Code(host.Remove(dir.File("OLD"))), ENOENT);
}

}  // namespace
}  // namespace ostrel::platform

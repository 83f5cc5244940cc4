// The Windows host files, thinly, on real files: the calls work, the
// system's refusals come back in the classes the layers above know, and
// names are the system's own (both separators, case ignored, devices).
#include "platform/host_files_windows.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "support/file_helpers.h"
#include "support/temp_dir.h"

namespace ostrel::platform {
namespace {

using testing::TempDir;

// The directory's name with Windows' separator throughout.
std::string Backslashed(std::string name) {
  for (char& c : name) {
    if (c == '/') c = '\\';
  }
  return name;
}

TEST(WindowsHostFiles, CreatesWritesCutsAndReadsInBlocks) {
  TempDir dir;
  WindowsHostFiles host;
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
  EXPECT_EQ(host.Close(handle), EBADF);

  ASSERT_EQ(host.Open(name, Access::kReadOnly, handle), 0);
  char block[512];
  std::vector<std::size_t> reads;
  for (std::size_t got = 1; got != 0;) {
    ASSERT_EQ(host.Read(handle, block, sizeof block, got), 0);
    reads.push_back(got);
  }
  EXPECT_EQ(reads, (std::vector<std::size_t>{512, 488, 0}));
  // Written through a handle that may only read: refused, not a device error.
  EXPECT_EQ(host.Write(handle, "y", 1, put), EACCES);
  EXPECT_EQ(host.Close(handle), 0);
}

TEST(WindowsHostFiles, RefusalsComeBackInTheirClasses) {
  TempDir dir;
  WindowsHostFiles host;
  FileHandle handle = kNoHandle;
  EXPECT_EQ(host.Open(dir.File("MISSING"), Access::kReadOnly, handle), ENOENT);
  // A missing directory is not found, as on POSIX.
  EXPECT_EQ(host.Open(dir.File("NO\\SUCH"), Access::kReadOnly, handle), ENOENT);
  EXPECT_EQ(host.Create(dir.File("NO\\SUCH"), handle), ENOENT);
  EXPECT_EQ(host.Open(dir.path(), Access::kReadOnly, handle), EISDIR);
  EXPECT_EQ(host.Open(dir.path(), Access::kWriteOnly, handle), EISDIR);
}

TEST(WindowsHostFiles, AReadOnlyFileIsReadButNotWritten) {
  TempDir dir;
  dir.Write("IN.OBJ", "AB");
  const std::wstring wide = WideName(dir.File("IN.OBJ"));
  ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
  WindowsHostFiles host;
  FileHandle handle = kNoHandle;
  EXPECT_EQ(host.Open(dir.File("IN.OBJ"), Access::kWriteOnly, handle), EACCES);
  EXPECT_EQ(host.Open(dir.File("IN.OBJ"), Access::kReadWrite, handle), EACCES);
  ASSERT_EQ(host.Open(dir.File("IN.OBJ"), Access::kReadOnly, handle), 0);
  char bytes[4];
  std::size_t got = 0;
  EXPECT_EQ(host.Read(handle, bytes, sizeof bytes, got), 0);
  EXPECT_EQ(std::string(bytes, got), "AB");
  EXPECT_EQ(host.Close(handle), 0);
  ::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);  // so the directory can go
}

TEST(WindowsHostFiles, NamesAreTheSystemsOwn) {
  TempDir dir;
  ASSERT_TRUE(std::filesystem::create_directory(dir.File("SUB")));
  dir.Write("SUB/in.obj", "lower");
  WindowsHostFiles host;
  EXPECT_TRUE(host.IgnoresCase());
  const std::string base = Backslashed(dir.path());
  for (const std::string& name : {base + "\\SUB\\IN.OBJ", base + "/sub/In.Obj", base + "\\Sub/in.obj"}) {
    FileHandle handle = kNoHandle;
    ASSERT_EQ(host.Open(name, Access::kReadOnly, handle), 0) << name;
    char bytes[8];
    std::size_t got = 0;
    EXPECT_EQ(host.Read(handle, bytes, sizeof bytes, got), 0);
    EXPECT_EQ(std::string(bytes, got), "lower") << name;
    EXPECT_EQ(host.Close(handle), 0);
  }
  // A name that differs only in case is the same file: it exists.
  FileHandle handle = kNoHandle;
  EXPECT_EQ(host.Create(base + "\\SUB\\IN.OBJ", handle), EEXIST);
  std::vector<std::string> names;
  ASSERT_EQ(host.ListDirectory(base + "\\SUB", names), 0);
  EXPECT_EQ(names, std::vector<std::string>{"in.obj"});
}

// Through the lookup: the case of a typed name does not matter, and no
// second file is made beside the first.
TEST(WindowsHostFiles, TheLookupFindsANameInAnyCase) {
  TempDir dir;
  dir.Write("in.obj", "AB");
  FileRec input;
  FileLookup(input, "DK:" + Backslashed(dir.File("IN.OBJ")), false);
  ASSERT_EQ(input.result, resOk);
  EXPECT_EQ(testing::ReadToEnd(input), "AB");
  FileClose(input);
  FileRec output;
  FileLookup(output, "DK:" + Backslashed(dir.File("IN.OBJ")), true);
  ASSERT_EQ(output.result, resOk);
  EXPECT_FALSE(output.newFlag);
  FileClose(output);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(WindowsHostFiles, DevicesAreNoFiles) {
  for (const wchar_t* name : {L"NUL", L"nul.mot", L"CON", L"Prn.OBJ", L"AUX", L"COM1", L"lpt9.x.y",
                              L"A:NUL.MOT", L"DIR\\COM3.MOT", L"D/Nul .MOT", L"CONOUT$"}) {
    EXPECT_TRUE(IsDeviceName(name)) << std::filesystem::path(name).string();
  }
  for (const wchar_t* name : {L"NULL", L"CONS.MOT", L"COM10", L"LPT", L"NUL\\X.MOT", L"MYNUL.MOT"}) {
    EXPECT_FALSE(IsDeviceName(name)) << std::filesystem::path(name).string();
  }
  // Neither read nor emptied: refused before the system is asked.
  WindowsHostFiles host;
  FileHandle handle = kNoHandle;
  EXPECT_NE(host.Open("NUL.MOT", Access::kWriteOnly, handle), 0);
  EXPECT_NE(host.Open("NUL", Access::kReadOnly, handle), 0);
  EXPECT_NE(host.Create("nul.mot", handle), 0);
  FileRec output;
  FileLookup(output, "DK:NUL.MOT", true);
  EXPECT_EQ(output.result, resFailed);
}

// A colon anywhere but after a leading drive letter would name a file's
// hidden stream: refused, with its reason, before the system is asked.
TEST(WindowsHostFiles, AColonIsADriveLettersOnly) {
  TempDir dir;
  const std::string base = Backslashed(dir.path());
  WindowsHostFiles host;
  for (const std::string& name : {base + "\\OUT:S1.MOT", base + "\\DK:OUT.MOT", std::string("DK:OUT.MOT"),
                                  std::string("OUT.MOT:"), base + "\\C:OUT"}) {
    FileHandle handle = kNoHandle;
    const int error = host.Create(name, handle);
    EXPECT_NE(error, 0) << name;
    EXPECT_EQ(RefusalText(error), "a colon is allowed only after a drive letter") << name;
    EXPECT_EQ(RefusalText(host.Open(name, Access::kReadOnly, handle)),
              "a colon is allowed only after a drive letter")
        << name;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            0);
  // After a drive letter, in either case, a colon is the drive's.
  FileHandle handle = kNoHandle;
  ASSERT_EQ(host.Create(base + "\\A.MOT", handle), 0);
  EXPECT_EQ(host.Close(handle), 0);
  ASSERT_EQ(base[1], ':');
  std::string lower = base;
  lower[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[0])));
  EXPECT_EQ(host.Open(lower + "\\A.MOT", Access::kReadOnly, handle), 0);
  EXPECT_EQ(host.Close(handle), 0);
}

// Names are UTF-8 inside, and reach the system as the characters they are:
// ŌK.MOT is made beside OK.MOT, never in its place.
TEST(WindowsHostFiles, NamesBeyondTheCodePageAreTheirOwn) {
  TempDir dir;
  dir.Write("OK.MOT", "older");
  const std::string base = Backslashed(dir.path());
  WindowsHostFiles host;
  for (const std::string leaf : {"\xc5\x8cK.MOT", "\xd0\xa4\xd0\xb0\xd0\xb9\xd0\xbb.MOT",
                                 "\xe6\x96\x87\xe4\xbb\xb6.MOT"}) {
    FileHandle handle = kNoHandle;
    ASSERT_EQ(host.Create(base + "\\" + leaf, handle), 0) << leaf;
    EXPECT_EQ(host.Close(handle), 0);
    EXPECT_EQ(host.Open(base + "\\" + leaf, Access::kReadOnly, handle), 0) << leaf;
    EXPECT_EQ(host.Close(handle), 0);
  }
  std::vector<std::string> names;
  ASSERT_EQ(host.ListDirectory(base, names), 0);
  std::sort(names.begin(), names.end());
  const std::vector<std::string> expected = {"OK.MOT", "\xc5\x8cK.MOT",
                                             "\xd0\xa4\xd0\xb0\xd0\xb9\xd0\xbb.MOT",
                                             "\xe6\x96\x87\xe4\xbb\xb6.MOT"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(dir.Read("OK.MOT"), "older");
  // The system is given the characters themselves.
  EXPECT_EQ(WideName("\xc5\x8cK"), std::wstring(L"\u014cK"));
  EXPECT_EQ(NarrowName(L"\u6587"), "\xe6\x96\x87");
  // Bytes that are no UTF-8 stand for the characters of their codes.
  EXPECT_EQ(WideName("\xe9t\xe9"), std::wstring(L"\u00e9t\u00e9"));
}

TEST(WindowsHostFiles, SystemErrorsFallIntoTheClassesOfPosix) {
  const std::pair<unsigned long, int> cases[] = {
      {ERROR_FILE_NOT_FOUND, ENOENT},     {ERROR_PATH_NOT_FOUND, ENOENT},
      {ERROR_ACCESS_DENIED, EACCES},      {ERROR_INVALID_HANDLE, EBADF},
      {ERROR_TOO_MANY_OPEN_FILES, EMFILE}, {ERROR_DISK_FULL, ENOSPC},
      {ERROR_HANDLE_DISK_FULL, ENOSPC},   {ERROR_FILE_EXISTS, EEXIST},
      {ERROR_CRC, EIO},                   {ERROR_NOT_READY, EIO},
  };
  for (const auto& [code, error] : cases) EXPECT_EQ(ErrorFromSystem(code), error) << code;
  EXPECT_EQ(ErrorText(ENOSPC), "No space left on device");
  // Without a class of its own, the system's code and its text.
  const int sharing = ErrorFromSystem(ERROR_SHARING_VIOLATION);
  EXPECT_EQ(sharing, kWindowsErrorBase + ERROR_SHARING_VIOLATION);
  const std::string text = ErrorText(sharing);
  EXPECT_FALSE(text.empty());
  EXPECT_NE(text.back(), '\n');
}

// The same file in another case has the same identity; another file has
// its own. A rename takes the place of a file that is there.
TEST(WindowsHostFiles, IdentifiesAFileAndRenamesOverAnother) {
  TempDir dir;
  dir.Write("A.OBJ", "a");
  dir.Write("B.OBJ", "b");
  WindowsHostFiles host;
  auto identity = [&](const std::string& name) {
    FileHandle handle = kNoHandle;
    FileIdentity found;
    EXPECT_EQ(host.Open(name, Access::kReadOnly, handle), 0) << name;
    EXPECT_EQ(host.Identify(handle, found), 0) << name;
    host.Close(handle);
    return found;
  };
  const FileIdentity a = identity(Backslashed(dir.File("A.OBJ")));
  EXPECT_EQ(identity(Backslashed(dir.File("a.obj"))), a);
  EXPECT_FALSE(identity(Backslashed(dir.File("B.OBJ"))) == a);
  EXPECT_EQ(host.Rename(Backslashed(dir.File("B.OBJ")), Backslashed(dir.File("A.OBJ"))), 0);
  EXPECT_EQ(dir.Read("A.OBJ"), "b");
  EXPECT_FALSE(dir.Exists("B.OBJ"));
  EXPECT_EQ(host.Remove(Backslashed(dir.File("A.OBJ"))), 0);
  EXPECT_FALSE(dir.Exists("A.OBJ"));
  EXPECT_EQ(host.Remove(Backslashed(dir.File("A.OBJ"))), ENOENT);
}

}  // namespace
}  // namespace ostrel::platform

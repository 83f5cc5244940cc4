// The Windows host files, thinly, on real files: the calls work, the
// system's refusals come back in the classes the layers above know, and
// names are the system's own (both separators, case ignored, devices).
#include "platform/host_files.h"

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
#include "support/host_outcomes.h"
#include "support/temp_dir.h"

namespace ostrel::platform {
namespace {

using testing::Code;
using testing::IdentityOf;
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
  SystemHostFiles host;
  const std::string name = dir.File("F.MOT");
  Result<FileHandle> handle = host.Create(name);
  ASSERT_TRUE(handle);
  EXPECT_EQ(Code(host.Create(name)), EEXIST);

  const std::string bytes(1200, 'x');
  EXPECT_EQ(Code(host.Write(*handle, bytes.data(), bytes.size())), 0);
  EXPECT_EQ(Code(host.Truncate(*handle, 1000)), 0);
  const Result<std::uint64_t> size = host.Size(*handle);
  ASSERT_TRUE(size);
  EXPECT_EQ(*size, 1000u);
  EXPECT_EQ(Code(host.Close(*handle)), 0);
  EXPECT_EQ(Code(host.Close(*handle)), EBADF);

  handle = host.Open(name, Access::kReadOnly);
  ASSERT_TRUE(handle);
  char block[512];
  std::vector<std::size_t> reads;
  for (std::size_t got = 1; got != 0;) {
    const Result<std::size_t> read = host.Read(*handle, block, sizeof block);
    ASSERT_TRUE(read);
    got = *read;
    reads.push_back(got);
  }
  EXPECT_EQ(reads, (std::vector<std::size_t>{512, 488, 0}));
  // Written through a handle that may only read: refused, not a device error.
  EXPECT_EQ(Code(host.Write(*handle, "y", 1)), EACCES);
  EXPECT_EQ(Code(host.Close(*handle)), 0);
}

TEST(WindowsHostFiles, RefusalsComeBackInTheirClasses) {
  TempDir dir;
  SystemHostFiles host;
  EXPECT_EQ(Code(host.Open(dir.File("MISSING"), Access::kReadOnly)), ENOENT);
  // A missing directory is not found, as on POSIX.
  EXPECT_EQ(Code(host.Open(dir.File("NO\\SUCH"), Access::kReadOnly)), ENOENT);
  EXPECT_EQ(Code(host.Create(dir.File("NO\\SUCH"))), ENOENT);
  EXPECT_EQ(Code(host.Open(dir.path(), Access::kReadOnly)), EISDIR);
  EXPECT_EQ(Code(host.Open(dir.path(), Access::kWriteOnly)), EISDIR);
}

TEST(WindowsHostFiles, AReadOnlyFileIsReadButNotWritten) {
  TempDir dir;
  dir.Write("IN.OBJ", "AB");
  const std::wstring wide = WideName(dir.File("IN.OBJ"));
  ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
  SystemHostFiles host;
  EXPECT_EQ(Code(host.Open(dir.File("IN.OBJ"), Access::kWriteOnly)), EACCES);
  EXPECT_EQ(Code(host.Open(dir.File("IN.OBJ"), Access::kReadWrite)), EACCES);
  const Result<FileHandle> handle = host.Open(dir.File("IN.OBJ"), Access::kReadOnly);
  ASSERT_TRUE(handle);
  char bytes[4];
  const Result<std::size_t> got = host.Read(*handle, bytes, sizeof bytes);
  ASSERT_TRUE(got);
  EXPECT_EQ(std::string(bytes, *got), "AB");
  EXPECT_EQ(Code(host.Close(*handle)), 0);
  ::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);  // so the directory can go
}

TEST(WindowsHostFiles, NamesAreTheSystemsOwn) {
  TempDir dir;
  ASSERT_TRUE(std::filesystem::create_directory(dir.File("SUB")));
  dir.Write("SUB/in.obj", "lower");
  SystemHostFiles host;
  const std::string base = Backslashed(dir.path());
  for (const std::string& name : {base + "\\SUB\\IN.OBJ", base + "/sub/In.Obj", base + "\\Sub/in.obj"}) {
    const Result<FileHandle> handle = host.Open(name, Access::kReadOnly);
    ASSERT_TRUE(handle) << name;
    char bytes[8];
    const Result<std::size_t> got = host.Read(*handle, bytes, sizeof bytes);
    ASSERT_TRUE(got);
    EXPECT_EQ(std::string(bytes, *got), "lower") << name;
    EXPECT_EQ(Code(host.Close(*handle)), 0);
  }
  // A name that differs only in case is the same file: it exists.
  EXPECT_EQ(Code(host.Create(base + "\\SUB\\IN.OBJ")), EEXIST);
}

// Through the lookup: the case of a typed name does not matter, and no
// second file is made beside the first.
TEST(WindowsHostFiles, TheLookupFindsANameInAnyCase) {
  TempDir dir;
  dir.Write("in.obj", "AB");
  FileRec input;
  FileLookup(input, "DK:" + Backslashed(dir.File("IN.OBJ")), false);
  ASSERT_TRUE(input.isOpen);
  EXPECT_EQ(testing::ReadToEnd(input), "AB");
  FileClose(input);
  FileRec output;
  FileLookup(output, "DK:" + Backslashed(dir.File("IN.OBJ")), true);
  ASSERT_TRUE(output.isOpen);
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
  SystemHostFiles host;
  EXPECT_NE(Code(host.Open("NUL.MOT", Access::kWriteOnly)), 0);
  EXPECT_NE(Code(host.Open("NUL", Access::kReadOnly)), 0);
  EXPECT_NE(Code(host.Create("nul.mot")), 0);
  FileRec output;
  FileLookup(output, "DK:NUL.MOT", true);
  EXPECT_FALSE(output.isOpen);
}

// A colon anywhere but after a leading drive letter would name a file's
// hidden stream: refused, with its reason, before the system is asked.
TEST(WindowsHostFiles, AColonIsADriveLettersOnly) {
  TempDir dir;
  const std::string base = Backslashed(dir.path());
  SystemHostFiles host;
  for (const std::string& name : {base + "\\OUT:S1.MOT", base + "\\DK:OUT.MOT", std::string("DK:OUT.MOT"),
                                  std::string("OUT.MOT:"), base + "\\C:OUT"}) {
    const Result<FileHandle> created = host.Create(name);
    ASSERT_FALSE(created) << name;
    EXPECT_EQ(RefusalText(created.error()), "a colon is allowed only after a drive letter") << name;
    const Result<FileHandle> opened = host.Open(name, Access::kReadOnly);
    ASSERT_FALSE(opened) << name;
    EXPECT_EQ(RefusalText(opened.error()), "a colon is allowed only after a drive letter") << name;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            0);
  // After a drive letter, in either case, a colon is the drive's.
  const Result<FileHandle> created = host.Create(base + "\\A.MOT");
  ASSERT_TRUE(created);
  EXPECT_EQ(Code(host.Close(*created)), 0);
  ASSERT_EQ(base[1], ':');
  std::string lower = base;
  lower[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[0])));
  const Result<FileHandle> opened = host.Open(lower + "\\A.MOT", Access::kReadOnly);
  ASSERT_TRUE(opened);
  EXPECT_EQ(Code(host.Close(*opened)), 0);
}

// Names are UTF-8 inside, and reach the system as the characters they are:
// ŌK.MOT is made beside OK.MOT, never in its place.
TEST(WindowsHostFiles, NamesBeyondTheCodePageAreTheirOwn) {
  TempDir dir;
  dir.Write("OK.MOT", "older");
  const std::string base = Backslashed(dir.path());
  SystemHostFiles host;
  for (const std::string leaf : {"\xc5\x8cK.MOT", "\xd0\xa4\xd0\xb0\xd0\xb9\xd0\xbb.MOT",
                                 "\xe6\x96\x87\xe4\xbb\xb6.MOT"}) {
    const Result<FileHandle> created = host.Create(base + "\\" + leaf);
    ASSERT_TRUE(created) << leaf;
    EXPECT_EQ(Code(host.Close(*created)), 0);
    const Result<FileHandle> opened = host.Open(base + "\\" + leaf, Access::kReadOnly);
    ASSERT_TRUE(opened) << leaf;
    EXPECT_EQ(Code(host.Close(*opened)), 0);
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(NarrowName(entry.path().filename().wstring()));
  }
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
  EXPECT_EQ(HostFailure(ENOSPC).message, "No space left on device");
  // Without a class of its own, the system's code and its text.
  const int sharing = ErrorFromSystem(ERROR_SHARING_VIOLATION);
  EXPECT_EQ(sharing, kWindowsErrorBase + ERROR_SHARING_VIOLATION);
  const std::string text = HostFailure(sharing).message;
  EXPECT_FALSE(text.empty());
  EXPECT_NE(text.back(), '\n');
}

// The same file in another case has the same identity; another file has
// its own. A rename takes the place of a file that is there.
TEST(WindowsHostFiles, IdentifiesAFileAndRenamesOverAnother) {
  TempDir dir;
  dir.Write("A.OBJ", "a");
  dir.Write("B.OBJ", "b");
  SystemHostFiles host;
  const FileIdentity a = IdentityOf(host, Backslashed(dir.File("A.OBJ")));
  EXPECT_EQ(IdentityOf(host, Backslashed(dir.File("a.obj"))), a);
  EXPECT_FALSE(IdentityOf(host, Backslashed(dir.File("B.OBJ"))) == a);
  EXPECT_EQ(Code(host.Rename(Backslashed(dir.File("B.OBJ")), Backslashed(dir.File("A.OBJ")))), 0);
  EXPECT_EQ(dir.Read("A.OBJ"), "b");
  EXPECT_FALSE(dir.Exists("B.OBJ"));
  EXPECT_EQ(Code(host.Remove(Backslashed(dir.File("A.OBJ")))), 0);
  EXPECT_FALSE(dir.Exists("A.OBJ"));
  EXPECT_EQ(Code(host.Remove(Backslashed(dir.File("A.OBJ")))), ENOENT);
}

}  // namespace
}  // namespace ostrel::platform

// The built program where the system fails it: a directory for an input,
// standard output closed, a file size limit. (A full disk as the output is
// in files_e2e_test.cpp.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "e2e/program_runner.h"
#include "support/hex_records.h"

namespace ostrel::e2e {
namespace {

const std::string kInput = ":0501180012345678CC02\r\n:00000001FF\r\n";
const std::string kOutput = "S108011812345678CCFE\r\nS9030000FC\r\n\x1A";

TEST(FaultsE2E, ADirectoryAsTheInputEndsWithAnError) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("IN.OBJ"));
  const ProgramResult result = RunWithPipes(dir, {"IN", "OUT"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err,
            "ostrel: IN.OBJ: cannot read: Is a directory\n"
            "ostrel: console input ended before the dialogue was done\n");
  EXPECT_NE(result.out.find("in> IN.OBJ not found\r\n"), std::string::npos) << result.out;
  EXPECT_FALSE(dir.Exists("OUT.MOT"));
}

// A large file refused at its first line is not read on, nor is memory
// for the rest of it pre-faulted: a GiB of zeros takes a few MiB.
TEST(FaultsE2E, ALargeFileRefusedAtItsStartTakesLittleMemory) {
  TempDir dir;
  {
    std::ofstream zeros(dir.File("IN.OBJ"), std::ios::binary);
  }
  std::filesystem::resize_file(dir.File("IN.OBJ"), std::uintmax_t{1} << 30);  // sparse
  long peakKiB = 0;
  const ProgramResult result = RunCommand(dir, {OSTREL_BINARY, "IN", "OUT"}, {}, {}, &peakKiB);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "ostrel: IN.OBJ:1: byte with code 0 in the text\n");
  // Far below the GiB it took before. AddressSanitizer marks the whole
  // input's memory in its shadow, an eighth of its size, when it is had.
#if defined(__SANITIZE_ADDRESS__)
  constexpr long kShadowKiB = (1 << 30) / 8 / 1024;
#else
  constexpr long kShadowKiB = 0;
#endif
  EXPECT_LT(peakKiB, (128 << 10) + kShadowKiB);
  EXPECT_FALSE(dir.Exists("OUT.MOT"));
}

// The files must not take the closed descriptor, or the dialogue would be
// written into them; the conversion itself does not need the screen.
TEST(FaultsE2E, StandardOutputClosedStillConverts) {
  TempDir dir;
  dir.Write("IN.OBJ", kInput);
  dir.Write("OUT.MOT", "older output");
  const ProgramResult result =
      RunCommand(dir, {OSTREL_BINARY, "IN", "OUT", "Y"}, [] { ::close(STDOUT_FILENO); });
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(dir.Read("IN.OBJ"), kInput);
  EXPECT_EQ(dir.Read("OUT.MOT"), kOutput);
}

TEST(FaultsE2E, StandardOutputClosedWithAnErrorStillSaysSo) {
  TempDir dir;
  const ProgramResult result = RunCommand(dir, {OSTREL_BINARY, "IN", "OUT"}, [] { ::close(STDOUT_FILENO); });
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "ostrel: console input ended before the dialogue was done\n");
}

// A file size limit raises SIGXFSZ at the write that passes it; the program
// must report the failed write instead of being ended by the signal.
TEST(FaultsE2E, AFileSizeLimitIsAFailedWrite) {
  TempDir dir;
  std::string input;
  for (unsigned i = 0; i < 100; ++i) input += testing::HexRecord(0, i * 5, {1, 2, 3, 4, 5}) + "\r\n";
  dir.Write("IN.OBJ", input + ":00000001FF\r\n");
  const ProgramResult result = RunCommand(dir, {OSTREL_BINARY, "IN", "OUT"}, [] {
    const rlimit limit{1024, 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  });
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "ostrel: OUT.MOT: cannot write: File too large\n");
  const std::string written = dir.Read("OUT.MOT");
  EXPECT_LE(written.size(), 1024u);
  EXPECT_EQ(written.find('\x1A'), std::string::npos);
}

}  // namespace
}  // namespace ostrel::e2e

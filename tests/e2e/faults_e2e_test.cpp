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

// Runs the program in `dir` with standard input at its end and standard
// error collected; `setUp` changes the child before the program starts.
// `peakKiB`, when given, gets the program's peak resident memory.
ProgramResult RunPrepared(const TempDir& dir, const std::vector<std::string>& args,
                          const std::function<void()>& setUp, long* peakKiB = nullptr) {
  int err[2];
  if (::pipe(err) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    ::close(null);
    ::close(err[0]);
    ::close(err[1]);
    setUp();
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    std::vector<std::string> copies(args);
    std::vector<char*> argv{const_cast<char*>(OSTREL_BINARY)};
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(OSTREL_BINARY, argv.data());
    ::_exit(127);
  }
  ::close(err[1]);
  ProgramResult result;
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(err[0], buffer, sizeof buffer)) != 0) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    result.err.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(err[0]);
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  if (peakKiB != nullptr) *peakKiB = usage.ru_maxrss;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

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
  const ProgramResult result = RunPrepared(dir, {"IN", "OUT"}, [] {}, &peakKiB);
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
      RunPrepared(dir, {"IN", "OUT", "Y"}, [] { ::close(STDOUT_FILENO); });
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(dir.Read("IN.OBJ"), kInput);
  EXPECT_EQ(dir.Read("OUT.MOT"), kOutput);
}

TEST(FaultsE2E, StandardOutputClosedWithAnErrorStillSaysSo) {
  TempDir dir;
  const ProgramResult result = RunPrepared(dir, {"IN", "OUT"}, [] { ::close(STDOUT_FILENO); });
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
  const ProgramResult result = RunPrepared(dir, {"IN", "OUT"}, [] {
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

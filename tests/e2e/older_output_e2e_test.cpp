// An older output is replaced only by a finished one: a run that fails or
// is broken off, at any moment up to its exit, leaves it as it was and no
// file beside it, and ends as its failure or its signal says.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_runner.h"
#include "support/child_process.h"
#include "support/hex_records.h"

namespace ostrel::e2e {
namespace {

const std::string kOlderOutput = "S1070000AABBCCDDEA\r\nS9030000FC\r\n\x1A";

// About 2.7 MB of records, whose output is large enough to be preallocated
// (fallocate) while it is written and cut back (ftruncate) at its close.
const std::string& LargeInput() {
  static const std::string input = [] {
    std::string text;
    for (unsigned upper = 0; upper < 15; ++upper) {
      text += testing::HexRecord(4, 0, {0, upper}) + "\r\n";
      for (unsigned address = 0; address < 0x10000; address += 16) {
        std::vector<unsigned> bytes(16);
        for (unsigned i = 0; i < 16; ++i) bytes[i] = (address + i + upper) & 0xFF;
        text += testing::HexRecord(0, address, bytes) + "\r\n";
      }
    }
    return text + ":00000001FF\r\n";
  }();
  return input;
}

std::vector<std::string> Program(std::vector<std::string> answers) {
  answers.insert(answers.begin(), OSTREL_BINARY);
  return answers;
}

// The program under strace, which holds it `delay` seconds at the entry
// of each `call` and writes what it traced into `trace`. -D keeps the
// program the child the test made, so its exit status is its own.
std::vector<std::string> Traced(const std::string& call, const std::string& trace,
                                std::vector<std::string> answers) {
  std::vector<std::string> argv = {"strace", "-D",        "-o", trace, "-e", "trace=" + call,
                                   "-e",     "inject=" + call + ":delay_enter=1000000", "--"};
  for (std::string& word : Program(std::move(answers))) argv.push_back(std::move(word));
  return argv;
}

bool HaveStrace() { return std::system("strace -V >/dev/null 2>&1") == 0; }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Waits until `path` holds `text`, for at most 30 seconds.
bool AwaitText(const std::string& path, const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (ReadAll(path).find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A signal while the output is written (at its preallocation, half-way)
// and while it is closed (at the cut that gives back what was not filled).
struct SignalCase {
  const char* what;
  const char* call;
  int signal;
  friend void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.what; }
};

class SignalOverAnOlderOutput : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalOverAnOlderOutput, EndsAsTheSignalSaysAndKeepsTheOlderOutput) {
  if (!HaveStrace()) GTEST_SKIP() << "no strace (tools/install_test_tools.sh installs it)";
  const SignalCase& c = GetParam();
  TempDir dir;
  TempDir traces;
  const std::string trace = traces.File("trace");
  dir.Write("IN.OBJ", LargeInput());
  dir.Write("OUT.MOT", kOlderOutput);
  const ProgramResult ended = RunCommand(dir, Traced(c.call, trace, {"IN", "OUT", "Y"}), {}, [&](pid_t child) {
    if (AwaitText(trace, std::string(c.call) + "(")) ::kill(child, c.signal);
  });
  if (c.signal == SIGINT) {
    EXPECT_EQ(ended.exitCode, 1) << ended.err;
    EXPECT_EQ(ended.signal, 0);
  } else {
    EXPECT_EQ(ended.signal, c.signal) << ended.exitCode << " " << ended.err;
  }
  EXPECT_TRUE(dir.Read("OUT.MOT") == kOlderOutput);
  EXPECT_TRUE(dir.Read("IN.OBJ") == LargeInput());
  std::vector<std::string> names;
  for (const auto& [name, bytes] : dir.Files()) names.push_back(name);
  if (c.signal == SIGKILL) {
    // Nothing cleans up after SIGKILL: the new file may stay beside the
    // older one, named after it.
    ASSERT_GE(names.size(), 2u);
    ASSERT_LE(names.size(), 3u);
    if (names.size() == 3) {
      EXPECT_EQ(names[0].substr(0, 9), ".OUT.MOT-");
      EXPECT_EQ(names[0].size(), 17u);
    }
  } else {
    EXPECT_EQ(names, (std::vector<std::string>{"IN.OBJ", "OUT.MOT"}));
  }
}

const SignalCase kSignalCases[] = {
    {"SigintWhileWriting", "fallocate", SIGINT},
    {"SigtermWhileWriting", "fallocate", SIGTERM},
    {"SighupWhileWriting", "fallocate", SIGHUP},
    {"SigpipeWhileWriting", "fallocate", SIGPIPE},
    {"SigkillWhileWriting", "fallocate", SIGKILL},
    {"SigintAtTheClose", "ftruncate", SIGINT},
    {"SigtermAtTheClose", "ftruncate", SIGTERM},
    {"SighupAtTheClose", "ftruncate", SIGHUP},
    {"SigpipeAtTheClose", "ftruncate", SIGPIPE},
};

INSTANTIATE_TEST_SUITE_P(OlderOutput, SignalOverAnOlderOutput, ::testing::ValuesIn(kSignalCases),
                         [](const auto& info) { return std::string(info.param.what); });

// Without an older output, a broken-off run leaves no output at all.
TEST(OlderOutputE2E, ABrokenOffRunLeavesNoOutputWhereThereWasNone) {
  if (!HaveStrace()) GTEST_SKIP() << "no strace (tools/install_test_tools.sh installs it)";
  TempDir dir;
  TempDir traces;
  const std::string trace = traces.File("trace");
  dir.Write("IN.OBJ", LargeInput());
  const ProgramResult ended = RunCommand(dir, Traced("ftruncate", trace, {"IN", "OUT"}), {}, [&](pid_t child) {
    if (AwaitText(trace, "ftruncate(")) ::kill(child, SIGTERM);
  });
  EXPECT_EQ(ended.signal, SIGTERM);
  EXPECT_EQ(dir.Files().size(), 1u);
}

TEST(OlderOutputE2E, AFileSizeLimitKeepsTheOlderOutput) {
  TempDir dir;
  dir.Write("IN.OBJ", LargeInput());
  dir.Write("OUT.MOT", kOlderOutput);
  const ProgramResult ended = RunCommand(dir, Program({"IN", "OUT", "Y"}), [] {
    const rlimit limit{1 << 20, 1 << 20};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  });
  EXPECT_EQ(ended.exitCode, 1);
  EXPECT_EQ(ended.err, "ostrel: OUT.MOT: cannot write: File too large\n");
  EXPECT_TRUE(dir.Read("OUT.MOT") == kOlderOutput);
  EXPECT_EQ(dir.Files().size(), 2u);
}

TEST(OlderOutputE2E, ABadRecordAtTheEndKeepsTheOlderOutput) {
  TempDir dir;
  const std::string input = LargeInput();
  // Its last data record holds a byte that is no hexadecimal number.
  dir.Write("IN.OBJ", input.substr(0, input.size() - 13) + ":01000000ZZ00\r\n:00000001FF\r\n");
  dir.Write("OUT.MOT", kOlderOutput);
  const ProgramResult ended = RunCommand(dir, Program({"IN", "OUT", "Y"}));
  EXPECT_EQ(ended.exitCode, 1);
  EXPECT_NE(ended.err.find("IN.OBJ:"), std::string::npos) << ended.err;
  EXPECT_TRUE(dir.Read("OUT.MOT") == kOlderOutput);
  EXPECT_EQ(dir.Files().size(), 2u);
}

// A small file system of its own, filled up half-way through the output.
// Mounting needs root and a system that lets it.
TEST(OlderOutputE2E, AFullDiskKeepsTheOlderOutput) {
  TempDir dir;
  const std::string disk = dir.File("disk");
  std::filesystem::create_directory(disk);
  if (::mount("ostrel-test", disk.c_str(), "tmpfs", 0, "size=1m") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
  }
  dir.Write("IN.OBJ", LargeInput());
  dir.Write("disk/OUT.MOT", kOlderOutput);
  const ProgramResult ended = RunCommand(dir, Program({"IN", "disk/OUT", "Y"}));
  const std::string older = dir.Read("disk/OUT.MOT");
  const auto left = std::distance(std::filesystem::directory_iterator(disk),
                                  std::filesystem::directory_iterator());
  ::umount2(disk.c_str(), MNT_DETACH);
  EXPECT_EQ(ended.exitCode, 1);
  EXPECT_EQ(ended.err, "ostrel: disk/OUT.MOT: cannot write: No space left on device\n");
  EXPECT_TRUE(older == kOlderOutput);
  EXPECT_EQ(left, 1);
}

// A symbolic link output stays a link, and the file it leads to is
// converted, with its own permission bits.
TEST(OlderOutputE2E, ALinkStaysALinkAndItsFileIsConverted) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("sub"));
  dir.Write("IN.OBJ", ":0501180012345678CC02\r\n:00000001FF\r\n");
  dir.Write("sub/T.MOT", kOlderOutput);
  ::chmod(dir.File("sub/T.MOT").c_str(), 0604);
  std::filesystem::create_symlink("sub/T.MOT", dir.File("L.MOT"));
  const ProgramResult ended = RunCommand(dir, Program({"IN", "L", "Y"}));
  EXPECT_EQ(ended.exitCode, 0) << ended.err;
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("L.MOT")));
  EXPECT_EQ(dir.Read("sub/T.MOT"), "S108011812345678CCFE\r\nS9030000FC\r\n\x1A");
  struct stat info {};
  ASSERT_EQ(::stat(dir.File("sub/T.MOT").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0604u);
  EXPECT_EQ(dir.Files().size(), 3u);
}

// A folder that takes no new file, in which the output may be written: it
// is written in place, as it always was. Root ignores the folder's bits,
// so the program runs as nobody.
TEST(OlderOutputE2E, AFolderThatTakesNoNewFileHasItsOutputWrittenInPlace) {
  const testing::DirForAnyUser bin;
  const std::string program = bin.CopyIn(OSTREL_BINARY, "ostrel", 0755);
  const testing::DirForAnyUser dir(0777);
  dir.Write("IN.OBJ", ":0501180012345678CC02\r\n:00000001FF\r\n");
  dir.Write("OUT.MOT", kOlderOutput);
  ASSERT_EQ(::chmod(dir.File("OUT.MOT").c_str(), 0666), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
  const int exitCode = testing::RunInChild([&] {
    if (!testing::DropRoot()) return 100;
    return RunWithPipes(program, dir, {"IN", "OUT", "Y"}).exitCode;
  });
  ::chmod(dir.path().c_str(), 0777);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(dir.Read("OUT.MOT"), "S108011812345678CCFE\r\nS9030000FC\r\n\x1A");
  EXPECT_EQ(dir.Files().size(), 2u);
}

}  // namespace
}  // namespace ostrel::e2e

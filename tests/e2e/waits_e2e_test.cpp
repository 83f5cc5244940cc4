// The built program on FIFOs, and stopped while it waits: for a FIFO's other
// end, for bytes that do not come, for a write that cannot go on while the
// helper threads rewrite.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "e2e/program_runner.h"
#include "support/hex_records.h"

namespace ostrel::e2e {
namespace {

const std::string kInput = ":0501180012345678CC02\r\n:00000001FF\r\n";
const std::string kOutput = "S108011812345678CCFE\r\nS9030000FC\r\n\x1A";
const std::string kBreakLine = "\r\n===>  warning\r\n";

// A 64 KiB image in 16-byte records, over and over at higher addresses: more than 4 MiB, so
// that it is checked and written on threads of their own, and far more
// output than a FIFO holds.
std::string LargeInput() {
  std::string image;
  for (unsigned address = 0; address < 0x10000; address += 16) {
    std::vector<unsigned> bytes;
    for (unsigned i = 0; i < 16; ++i) bytes.push_back((address / 16 + i * 7) & 0xFF);
    image += testing::HexRecord(0, address, bytes) + "\r\n";
  }
  // Each copy under a base of its own, so that no byte is given twice.
  std::string input;
  for (unsigned upper = 0; input.size() < (std::size_t{5} << 20); ++upper) {
    input += testing::HexRecord(4, 0, {upper >> 8, upper & 0xFF}) + "\r\n" + image;
  }
  return input + ":00000001FF\r\n";
}

// Opens one end of the FIFO `path` without waiting for the other; -1 when
// that cannot be had (a write end with no reader yet).
int OpenEnd(const std::string& path, int access) {
  return ::open(path.c_str(), access | O_NONBLOCK | O_CLOEXEC);
}

// Feeds `bytes` into the FIFO once the program opens it for reading, then
// closes it, as `cat FILE > FIFO` does.
std::thread FeedFifo(const std::string& path, const std::string& bytes) {
  return std::thread([path, bytes] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int fd = -1;
    while ((fd = OpenEnd(path, O_WRONLY)) < 0 && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (fd < 0) return;
    ::fcntl(fd, F_SETFL, 0);  // the writes may wait for the reader
    [[maybe_unused]] ssize_t ignored = ::write(fd, bytes.data(), bytes.size());
    ::close(fd);
  });
}

// Whether the FIFO is nearly full, so that its writer waits.
bool NearlyFull(int fd) {
  int held = 0;
  return ::ioctl(fd, FIONREAD, &held) == 0 && held >= 60000;
}

// Everything the FIFO holds at the moment.
std::string Drain(int fd) {
  std::string bytes;
  char buffer[65536];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

class FifoE2E : public ::testing::Test {
 protected:
  std::string Fifo(const std::string& name) {
    const std::string path = dir.File(name);
    if (::mkfifo(path.c_str(), 0666) != 0) ADD_FAILURE() << "mkfifo " << errno;
    return path;
  }
  TempDir dir;
};

// The reading of a FIFO ends at a 0x1A, as a file's does; what comes after
// it is not counted, as its writer may never stop.
TEST_F(FifoE2E, A0x1AInAnInputFifoEndsItsText) {
  const std::string fifo = Fifo("IN.OBJ");
  std::thread writer = FeedFifo(fifo, ":0501180012345678CC02\r\n\x1A:00000001FF\r\n");
  const ProgramResult result = RunWithPipes(dir, {"IN", "OUT", "Y"});
  writer.join();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err,
            "ostrel: IN.OBJ:2: warning: a 0x1A (end of text) ends the input here; what comes "
            "after it is not read\n"
            "ostrel: IN.OBJ:1: warning: the input has no end record (type 01), so the output has "
            "none\n");
  EXPECT_EQ(dir.Read("OUT.MOT"), "S108011812345678CCFE\r\n\x1A");
}

TEST_F(FifoE2E, AnInputFifoEndsWhenItsWriterCloses) {
  std::thread writer = FeedFifo(Fifo("IN.OBJ"), kInput);
  const ProgramResult result = RunWithPipes(dir, {"IN", "OUT"});
  writer.join();
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(dir.Read("OUT.MOT"), kOutput);
}

// An input refused at its first line is not read on, so that an endless
// one (/dev/zero) cannot take all the memory: the writer is cut off long
// before it has written what it had.
TEST_F(FifoE2E, AnInputRefusedAtItsStartIsNotReadToItsEnd) {
  struct Case {
    const char* what;
    std::string first;  // then the filler, to 256 MiB
    char filler;
    std::string message;
  };
  const Case cases[] = {
      {"bytes with code 0, no line end", "", '\0', "byte with code 0 in the text"},
      {"a bad record, then empty lines", ":0000000GFF\r\n", '\n',
       "record type \"0G\" is not two hexadecimal digits"},
  };
  constexpr std::size_t kOffered = std::size_t{256} << 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir here;
    const std::string fifo = here.File("IN.OBJ");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    std::size_t taken = 0;
    std::thread writer([&] {
      // A write the program no longer reads fails with EPIPE here, rather
      // than raising SIGPIPE in the test.
      sigset_t pipe;
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      int fd = -1;
      while ((fd = OpenEnd(fifo, O_WRONLY)) < 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      if (fd < 0) return;
      ::fcntl(fd, F_SETFL, 0);
      std::string chunk = c.first + std::string((std::size_t{1} << 20) - c.first.size(), c.filler);
      while (taken < kOffered) {
        const ssize_t n = ::write(fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        taken += static_cast<std::size_t>(n);
        chunk.assign(chunk.size(), c.filler);
      }
      ::close(fd);
    });
    const ProgramResult result = RunWithPipes(here, {"IN", "OUT"});
    writer.join();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "ostrel: IN.OBJ:1: " + c.message + "\n");
    EXPECT_LE(taken, std::size_t{16} << 20);
    EXPECT_FALSE(here.Exists("OUT.MOT"));
  }
}

TEST_F(FifoE2E, AnOutputFifoWaitsForItsReaderAndGetsTheWholeText) {
  dir.Write("IN.OBJ", kInput);
  const std::string fifo = Fifo("OUT.MOT");
  std::string got;
  std::thread reader([&] {
    // Opened once the program is waiting for a reader, so its open must
    // wait. The FIFO reads as ready only once a writer has written or gone.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int fd = OpenEnd(fifo, O_RDONLY);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    char buffer[4096];
    while (fd >= 0 && std::chrono::steady_clock::now() < until) {
      pollfd ready{fd, POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) continue;
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n == 0 || (n < 0 && errno != EAGAIN)) break;
      if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
    }
    if (fd >= 0) ::close(fd);
  });
  const ProgramResult result = RunWithPipes(dir, {"IN", "OUT", "Y"});
  reader.join();
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(got, kOutput);
}

// A reader that goes away ends the run by SIGPIPE, also when the write
// that finds it gone is a helper thread's: the helpers write the shares
// they rewrite, the first one among them.
TEST_F(FifoE2E, AnOutputFifoWhoseReaderGoesAwayEndsTheRunBySigpipe) {
  dir.Write("IN.OBJ", LargeInput());
  const std::string fifo = Fifo("OUT.MOT");
  std::thread reader([&] {
    const int fd = OpenEnd(fifo, O_RDONLY);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::size_t got = 0;
    char buffer[4096];
    while (fd >= 0 && got < 100000 && std::chrono::steady_clock::now() < until) {
      pollfd ready{fd, POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) continue;
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n == 0 || (n < 0 && errno != EAGAIN)) break;
      if (n > 0) got += static_cast<std::size_t>(n);
    }
    if (fd >= 0) ::close(fd);
  });
  const ProgramResult result = RunWithPipes(dir, {"IN", "OUT", "Y"});
  reader.join();
  EXPECT_EQ(result.signal, SIGPIPE) << result.exitCode << " " << result.err;
  EXPECT_EQ(result.err, "");
}

// Where the program waits when the signal comes.
enum class Stuck {
  kInputWithoutWriter,   // opening an input FIFO nobody writes to
  kInputSilentWriter,    // reading an input FIFO whose writer writes nothing
  kOutputWithoutReader,  // opening an output FIFO nobody reads
  kOutputNotRead,        // writing into a FIFO nobody reads from, the helpers rewriting
};

struct StuckCase {
  const char* what;
  Stuck stuck;
  int signal;
  friend void PrintTo(const StuckCase& c, std::ostream* out) { *out << c.what; }
};

class StoppedWhileWaiting : public FifoE2E, public ::testing::WithParamInterface<StuckCase> {};

TEST_P(StoppedWhileWaiting, TheSignalEndsTheRunAndNoOutputLooksFinished) {
  const StuckCase& c = GetParam();
  const bool stuckOnInput = c.stuck == Stuck::kInputWithoutWriter || c.stuck == Stuck::kInputSilentWriter;
  int otherEnd = -1;
  std::string waitFor;
  if (stuckOnInput) {
    const std::string fifo = Fifo("IN.OBJ");
    // Read and write: the test holds a writer that never writes.
    if (c.stuck == Stuck::kInputSilentWriter) otherEnd = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    waitFor = "in> IN.OBJ";
  } else {
    dir.Write("IN.OBJ", c.stuck == Stuck::kOutputNotRead ? LargeInput() : kInput);
    const std::string fifo = Fifo("OUT.MOT");
    if (c.stuck == Stuck::kOutputNotRead) otherEnd = OpenEnd(fifo, O_RDONLY);
    waitFor = c.stuck == Stuck::kOutputNotRead ? "overwrite? Y\r\n" : "out> OUT.MOT";
  }
  TerminalStep stop{waitFor, "", c.signal};
  stop.whenAsleep = true;
  // A thread has filled the FIFO and waits to write more.
  if (c.stuck == Stuck::kOutputNotRead) stop.alsoWaitFor = [&] { return NearlyFull(otherEnd); };
  const ProgramResult result = RunWithPipes(dir, {"IN", "OUT", "Y"}, {stop});
  if (c.signal == SIGINT) {
    EXPECT_EQ(result.exitCode, 1);
    ASSERT_GE(result.out.size(), kBreakLine.size()) << result.out;
    EXPECT_EQ(result.out.substr(result.out.size() - kBreakLine.size()), kBreakLine) << result.out;
  } else {
    EXPECT_EQ(result.signal, c.signal) << result.exitCode << " " << result.out;
  }
  EXPECT_EQ(result.err, "");
  if (c.stuck == Stuck::kOutputNotRead) {
    const std::string written = Drain(otherEnd);
    EXPECT_FALSE(written.empty());
    EXPECT_NE(written.back(), '\x1A');
  }
  if (otherEnd >= 0) ::close(otherEnd);
}

const StuckCase kStuckCases[] = {
    {"InputWithoutWriterSigint", Stuck::kInputWithoutWriter, SIGINT},
    {"InputSilentWriterSigterm", Stuck::kInputSilentWriter, SIGTERM},
    {"InputSilentWriterSigint", Stuck::kInputSilentWriter, SIGINT},
    {"OutputWithoutReaderSighup", Stuck::kOutputWithoutReader, SIGHUP},
    {"OutputNotReadSigint", Stuck::kOutputNotRead, SIGINT},
    {"OutputNotReadSigterm", Stuck::kOutputNotRead, SIGTERM},
};

INSTANTIATE_TEST_SUITE_P(Fifos, StoppedWhileWaiting, ::testing::ValuesIn(kStuckCases),
                         [](const auto& info) { return std::string(info.param.what); });

// Once the last answer is given, the keyboard's Ctrl-C breaks the run while
// it converts, here while its write waits for the FIFO's reader.
TEST_F(FifoE2E, CtrlCOnTheTerminalBreaksAConversion) {
  dir.Write("IN.OBJ", LargeInput());
  const int reader = OpenEnd(Fifo("OUT.MOT"), O_RDONLY);
  TerminalStep ctrlC{"overwrite? Y\r\n", "\x03"};
  ctrlC.alsoWaitFor = [&] { return NearlyFull(reader); };
  ctrlC.whenAsleep = true;
  const TerminalResult result = RunOnTerminal(dir, {"IN", "OUT", "Y"}, {ctrlC});
  EXPECT_EQ(result.exitCode, 1);
  ASSERT_GE(result.out.size(), kBreakLine.size()) << result.out;
  EXPECT_EQ(result.out.substr(result.out.size() - kBreakLine.size()), kBreakLine) << result.out;
  EXPECT_TRUE(SameSettings(result.before, result.after));
  const std::string written = Drain(reader);
  EXPECT_FALSE(written.empty());
  EXPECT_NE(written.back(), '\x1A');
  ::close(reader);
}

// Ctrl-C is a break also where the program waits outside a prompt: for an
// output FIFO's reader, or for bytes from an input FIFO.
TEST_F(FifoE2E, CtrlCOnTheTerminalBreaksAWaitForAFifo) {
  for (const bool output : {true, false}) {
    SCOPED_TRACE(output ? "an output FIFO without a reader" : "an input FIFO that stays silent");
    TempDir here;
    const std::string fifo = here.File(output ? "OUT.MOT" : "IN.OBJ");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    int writer = -1;
    if (output) {
      here.Write("IN.OBJ", kInput);
    } else {
      writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    }
    TerminalStep ctrlC{output ? "out> OUT.MOT" : "in> IN.OBJ", "\x03"};
    ctrlC.whenAsleep = true;
    const TerminalResult result = RunOnTerminal(here, {"IN", "OUT", "Y"}, {ctrlC});
    EXPECT_EQ(result.exitCode, 1);
    ASSERT_GE(result.out.size(), kBreakLine.size()) << result.out;
    EXPECT_EQ(result.out.substr(result.out.size() - kBreakLine.size()), kBreakLine) << result.out;
    EXPECT_TRUE(SameSettings(result.before, result.after));
    if (writer >= 0) ::close(writer);
  }
}

}  // namespace
}  // namespace ostrel::e2e

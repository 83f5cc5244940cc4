// Every allocation of a whole conversion made to fail, the 1st, the 2nd and
// so on until a run makes fewer: the run ends with an error, or succeeds with
// the whole output, and never leaves an output that ends like a finished one.
// operator new is replaced here, so this is a test binary of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "console/in_out.h"
#include "platform/host_files.h"
#include "run/conversion_run.h"
#include "support/fake_console.h"
#include "support/fake_host_files.h"
#include "support/hex_records.h"
#include "support/temp_dir.h"
#include "support/text_helpers.h"

namespace {

// While armed, allocations are counted, and the one numbered failAt fails.
// The run's helper threads allocate too.
std::atomic<bool> armed = false;
std::atomic<long> allocations = 0;
std::atomic<long> failAt = 0;

bool Fails() { return armed && ++allocations == failAt; }

void* Allocate(std::size_t size) {
  if (Fails()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

// GCC sees free() on what operator new returned; here that is the pairing.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace ostrel {
namespace {

using testing::FakeConsole;
using testing::ScopedHost;
using testing::TempDir;

class NoWarnings final : public MessageSink {
 public:
  void Report(const Warning&) override {}
};

using testing::LooksFinished;

std::string Input() {
  std::string text;
  for (int i = 0; i < 40; ++i) text += ":0501180012345678CC02\r\n";
  return text + ":00000001FF\r\n";
}

// 4.5 MiB, so that the run reads, checks and rewrites it on helper threads
// (with two processors or more), with a wrong checksum now and then for the
// checking threads to warn about.
std::string LargeInput() {
  using testing::HexRecord;
  std::string text;
  const std::vector<unsigned> data(16, 0xA5);
  for (unsigned upper = 0; text.size() < (std::size_t{9} << 19); ++upper) {
    text += HexRecord(4, 0, {upper >> 8, upper & 0xFF}) + "\r\n";
    for (unsigned address = 0; address < 0x10000; address += 16) {
      const std::string record = HexRecord(0, address, data);
      text += (address == 0x4000 ? testing::WithWrongChecksum(record) : record) + "\r\n";
    }
  }
  return text + ":00000001FF\r\n";
}

// One conversion on real files in `dir`, as "ostrel IN OUT Y" runs it, with
// the allocation numbered `nth` failing (none for 0). Counts the allocations.
std::optional<Error> Convert(const TempDir& dir, long nth, long& made) {
  // Warnings go nowhere; they are not what is tested here.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  platform::SystemHostFiles host;
  ScopedHost scoped(host);
  FakeConsole console({}, false);
  Terminal terminal(console, std::vector<std::string>{"IN", "OUT", "Y"});
  std::optional<Error> error;
  {
    InOut streams(terminal);
    NoWarnings diagnostics;
    allocations = 0;
    failAt = nth;
    armed = true;
    WorkerPool pool(WorkerPool::WorkersForThisMachine());
    error = RunConversion(streams, diagnostics, pool);
  }  // as main does at the end: whatever is still open is closed
  armed = false;
  made = allocations;
  std::filesystem::current_path(previous);
  return error;
}

// Fails the allocations numbered 1 to the count of a clean run, every
// `step`th of them, on `input`.
void SweepAllocations(const std::string& input, long step) {
  std::string expected;
  long total = 0;
  {
    TempDir dir;
    dir.Write("IN.OBJ", input);
    const auto error = Convert(dir, 0, total);
    ASSERT_FALSE(error) << FormatError(*error);
    expected = dir.Read("OUT.MOT");
    ASSERT_TRUE(LooksFinished(expected));
  }
  std::map<std::string, int> outcomes;
  for (long nth = 1; nth <= total; nth += step) {
    SCOPED_TRACE("allocation number " + std::to_string(nth));
    TempDir dir;
    dir.Write("IN.OBJ", input);
    long made = 0;
    const auto error = Convert(dir, nth, made);
    if (error) {
      EXPECT_EQ(error->kind, ErrorKind::kFailed);
      EXPECT_EQ(error->message.rfind("not enough memory", 0), 0u) << FormatError(*error);
      EXPECT_FALSE(dir.Exists("OUT.MOT") && LooksFinished(dir.Read("OUT.MOT")));
      ++outcomes["ended with \"" + error->message + "\""];
    } else {
      EXPECT_EQ(dir.Read("OUT.MOT"), expected);
      ++outcomes["succeeded"];
    }
    EXPECT_TRUE(dir.Read("IN.OBJ") == input);
    if (::testing::Test::HasFailure()) return;
  }
  std::printf("allocations failed: %ld of %ld:", (total + step - 1) / step, total);
  for (const auto& [outcome, count] : outcomes) std::printf(" %d %s;", count, outcome.c_str());
  std::printf("\n");
}

TEST(AllocationFailures, EveryRunEndsWithAnErrorOrTheWholeOutput) { SweepAllocations(Input(), 1); }

// The same where helper threads allocate beside the main thread, and one of
// them meets the failure: it ends the run as clearly, and nothing waits for
// ever for a thread that is gone.
TEST(AllocationFailures, AFailureOnAHelperThreadEndsTheRunAsClearly) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // A large run takes the sanitizers a second or so: one allocation in
  // seven still reaches every kind of thread.
  SweepAllocations(LargeInput(), 7);
#else
  SweepAllocations(LargeInput(), 1);
#endif
}

}  // namespace
}  // namespace ostrel

// Every allocation of a whole conversion made to fail, the 1st, the 2nd and
// so on until a run makes fewer: the run ends with an error, or succeeds with
// the whole output, and never leaves an output that ends like a finished one.
// operator new is replaced here, so this is a test binary of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <new>
#include <string>

#include "console/in_out.h"
#include "platform/system_host_files.h"
#include "run/conversion_run.h"
#include "support/fake_console.h"
#include "support/fake_host_files.h"
#include "support/temp_dir.h"

namespace {

// While armed, allocations are counted, and the one numbered failAt fails.
bool armed = false;
long allocations = 0;
long failAt = 0;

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

class NoDiagnostics final : public DiagnosticSink {
 public:
  void Report(const Diagnostic&) override {}
};

// What a finished output ends with: the end record, a line end, the end mark.
bool LooksFinished(const std::string& bytes) {
  return bytes.size() >= 13 && bytes.substr(bytes.size() - 13) == "S9030000FC\r\n\x1A";
}

std::string Input() {
  std::string text;
  for (int i = 0; i < 40; ++i) text += ":0501180012345678CC02\r\n";
  return text + ":00000001FF\r\n";
}

// One conversion on real files in `dir`, as "ostrel IN OUT Y" runs it, with
// the allocation numbered `nth` failing (none for 0). Counts the allocations.
std::optional<Diagnostic> Convert(const TempDir& dir, long nth, long& made) {
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  platform::SystemHostFiles host;
  ScopedHost scoped(host);
  FakeConsole console({}, false);
  Terminal terminal(console, TypeAheadFrom(" IN OUT Y"));
  std::optional<Diagnostic> error;
  {
    InOut streams(terminal);
    NoDiagnostics diagnostics;
    allocations = 0;
    failAt = nth;
    armed = true;
    error = RunConversion(streams, diagnostics);
  }  // as main does at the end: whatever is still open is closed
  armed = false;
  made = allocations;
  std::filesystem::current_path(previous);
  return error;
}

TEST(AllocationFailures, EveryRunEndsWithAnErrorOrTheWholeOutput) {
  std::string expected;
  long total = 0;
  {
    TempDir dir;
    dir.Write("IN.OBJ", Input());
    const auto error = Convert(dir, 0, total);
    ASSERT_FALSE(error) << FormatDiagnostic(*error);
    expected = dir.Read("OUT.MOT");
    ASSERT_TRUE(LooksFinished(expected));
  }
  std::map<std::string, int> outcomes;
  for (long nth = 1; nth <= total; ++nth) {
    SCOPED_TRACE("allocation number " + std::to_string(nth));
    TempDir dir;
    dir.Write("IN.OBJ", Input());
    long made = 0;
    const auto error = Convert(dir, nth, made);
    if (error) {
      EXPECT_EQ(error->severity, Severity::kError);
      EXPECT_EQ(error->message.rfind("not enough memory", 0), 0u) << FormatDiagnostic(*error);
      EXPECT_FALSE(dir.Exists("OUT.MOT") && LooksFinished(dir.Read("OUT.MOT")));
      ++outcomes["ended with \"" + error->message + "\""];
    } else {
      EXPECT_EQ(dir.Read("OUT.MOT"), expected);
      ++outcomes["succeeded"];
    }
    EXPECT_EQ(dir.Read("IN.OBJ"), Input());
    if (HasFailure()) return;
  }
  std::printf("allocations failed: %ld:", total);
  for (const auto& [outcome, count] : outcomes) std::printf(" %d %s;", count, outcome.c_str());
  std::printf("\n");
}

}  // namespace
}  // namespace ostrel

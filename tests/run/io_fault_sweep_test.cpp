// Every host file call of a whole conversion made to fail, the 1st, the 2nd
// and so on until a run meets no fault: once, and from then on. Each run must
// end with a message, or succeed with the whole output; a failed run must
// not leave an output that ends like a finished one, and leaves an older
// output as it was.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/in_out.h"
#include "platform/host_files.h"
#include "run/conversion_run.h"
#include "support/fake_console.h"
#include "support/fake_host_files.h"
#include "support/faulty_host_files.h"
#include "support/hex_records.h"
#include "support/text_helpers.h"
#include "support/temp_dir.h"

namespace ostrel {
namespace {

using testing::FakeConsole;
using testing::FakeHostFiles;
using testing::FaultyHostFiles;
using testing::ScopedHost;
using testing::TempDir;
using Call = FaultyHostFiles::Call;

// Enough records for several blocks each way.
std::string HexInput() {
  static const char* const kDigits = "0123456789ABCDEF";
  std::string text;
  for (unsigned record = 0; record < 60; ++record) {
    const unsigned address = record * 16;
    std::vector<unsigned> bytes = {16, address >> 8, address & 0xFF, 0};
    for (unsigned i = 0; i < 16; ++i) bytes.push_back((record * 7 + i) & 0xFF);
    unsigned sum = 0;
    for (unsigned b : bytes) sum += b;
    bytes.push_back((0x100 - (sum & 0xFF)) & 0xFF);
    text += ':';
    for (unsigned b : bytes) text += {kDigits[b >> 4], kDigits[b & 15]};
    text += "\r\n";
  }
  return text + ":00000001FF\r\n";
}

using testing::LooksFinished;

// When OUT.MOT cannot be had, the dialogue asks again, and the Y meant for
// the overwrite question names the output instead.
const char* const kOutputs[] = {"OUT.MOT", "Y.MOT"};

// An output from an earlier, longer conversion, to be written over.
const std::string kOlderOutput = std::string(5000, 'o') + "\r\nS9030000FC\r\n\x1A";

class NoWarnings final : public MessageSink {
 public:
  void Report(const Warning&) override {}
};

// Where the files of one run live: in memory, or in a real directory.
class World {
 public:
  World(bool realFiles, bool olderOutput, const std::string& input = HexInput()) : input_(input) {
    if (realFiles) {
      dir_ = std::make_unique<TempDir>();
      // The names are typed as a user would, relative to the directory.
      previous_ = std::filesystem::current_path();
      std::filesystem::current_path(dir_->path());
      dir_->Write("IN.OBJ", input);
      if (olderOutput) dir_->Write("OUT.MOT", kOlderOutput);
      inner_ = std::make_unique<platform::SystemHostFiles>();
    } else {
      fake_ = new FakeHostFiles;
      inner_.reset(fake_);
      fake_->files["IN.OBJ"].bytes = input;
      if (olderOutput) fake_->files["OUT.MOT"].bytes = kOlderOutput;
    }
  }
  ~World() {
    if (dir_) std::filesystem::current_path(previous_);
  }
  platform::HostFiles& host() { return *inner_; }
  bool Has(const std::string& name) const {
    return dir_ ? dir_->Exists(name) : fake_->files.count(name) != 0;
  }
  std::string Read(const std::string& name) const {
    return dir_ ? dir_->Read(name) : fake_->files[name].bytes;
  }
  std::size_t OpenHandles() const { return fake_ ? fake_->OpenHandles() : 0; }
  // The hidden files a run left beside its output.
  int HiddenFiles() const {
    int hidden = 0;
    if (dir_) {
      for (const auto& [name, bytes] : dir_->Files()) hidden += name[0] == '.';
    } else {
      for (const auto& [name, file] : fake_->files) hidden += name[0] == '.';
    }
    return hidden;
  }
  const std::string& input() const { return input_; }

 private:
  std::string input_;
  std::unique_ptr<TempDir> dir_;
  std::filesystem::path previous_;
  FakeHostFiles* fake_ = nullptr;
  std::unique_ptr<platform::HostFiles> inner_;
};

struct RunEnd {
  std::optional<Error> error;
  int injected = 0;
};

// One whole conversion through the dialogue, answered as the command line
// "IN OUT Y" would answer it.
// `calls`, when given, receives how often each kind of call was made.
RunEnd Convert(World& world, Call call, int nth, bool fromThenOn,
               std::array<int, Call::kCalls>* calls = nullptr) {
  FaultyHostFiles faulty(world.host(), call, nth, fromThenOn);
  ScopedHost scoped(faulty);
  FakeConsole console({}, false);
  Terminal terminal(console, std::vector<std::string>{"IN", "OUT", "Y"});
  RunEnd end;
  {
    InOut streams(terminal);
    NoWarnings diagnostics;
    WorkerPool pool(WorkerPool::WorkersForThisMachine());
    end.error = RunConversion(streams, diagnostics, pool);
  }  // as main does at the end: whatever is still open is closed
  end.injected = faulty.Injected();
  if (calls != nullptr) {
    for (int kind = 0; kind < Call::kCalls; ++kind) (*calls)[kind] = faulty.Calls(Call(kind));
  }
  return end;
}

const char* const kCallNames[] = {"open", "create", "read", "write", "size",
                                  "truncate", "close", "list", "rename", "remove"};

// Runs with a fault, per call and outcome: printed once at the end.
std::map<std::string, std::map<std::string, int>>& Tally() {
  static std::map<std::string, std::map<std::string, int>> tally;
  return tally;
}

int& FailedCalls() {
  static int failed = 0;
  return failed;
}

// One whole conversion with a fault, and what must hold after it.
RunEnd RunWithFault(World& world, Call call, int nth, bool fromThenOn, bool olderOutput,
                    const std::string& expected) {
  const RunEnd end = Convert(world, call, nth, fromThenOn);
  EXPECT_EQ(world.OpenHandles(), 0u);
  EXPECT_TRUE(world.Read("IN.OBJ") == world.input());
  EXPECT_EQ(world.HiddenFiles(), 0);
  if (end.error) {
    // main reports it and exits with 1.
    EXPECT_EQ(end.error->kind, ErrorKind::kFailed);
    EXPECT_FALSE(end.error->message.empty());
    // The older output is replaced only by a finished one.
    if (olderOutput) {
      EXPECT_TRUE(world.Read("OUT.MOT") == kOlderOutput);
    }
    for (const char* name : kOutputs) {
      if (!world.Has(name) || (olderOutput && world.Read(name) == kOlderOutput)) continue;
      EXPECT_FALSE(LooksFinished(world.Read(name))) << name << ": " << FormatError(*end.error);
    }
  } else {
    // main exits with 0: the output must be whole.
    EXPECT_TRUE(world.Read("OUT.MOT") == expected || world.Read("Y.MOT") == expected);
  }
  return end;
}

class IoFaultSweep : public ::testing::TestWithParam<std::tuple<Call, bool>> {
 public:
  static void TearDownTestSuite() {
    int runs = 0;
    for (const auto& [call, outcomes] : Tally()) {
      std::printf("faults at %s:", call.c_str());
      for (const auto& [outcome, count] : outcomes) {
        std::printf(" %d %s;", count, outcome.c_str());
        runs += count;
      }
      std::printf("\n");
    }
    std::printf("runs with a fault: %d; calls failed: %d\n", runs, FailedCalls());
  }
};

TEST_P(IoFaultSweep, EveryRunEndsClearlyAndNoFailedOutputLooksFinished) {
  const auto [call, fromThenOn] = GetParam();
  for (const bool realFiles : {false, true}) {
    for (const bool olderOutput : {false, true}) {
      // The output without any fault, to hold the others to.
      World clean(realFiles, olderOutput);
      const auto cleanEnd = Convert(clean, Call::kCalls, 0, false).error;
      ASSERT_FALSE(cleanEnd) << FormatError(*cleanEnd);
      const std::string expected = clean.Read("OUT.MOT");
      ASSERT_TRUE(LooksFinished(expected));

      for (int nth = 1;; ++nth) {
        SCOPED_TRACE(std::string(kCallNames[call]) + " number " + std::to_string(nth) +
                     (fromThenOn ? " and on" : " once") + (realFiles ? ", real files" : "") +
                     (olderOutput ? ", over an older output" : ""));
        ASSERT_LT(nth, 1000) << "the sweep does not end";
        World world(realFiles, olderOutput);
        const RunEnd end = RunWithFault(world, call, nth, fromThenOn, olderOutput, expected);
        if (end.injected == 0) {
          EXPECT_FALSE(end.error) << "failed without a fault: " << FormatError(*end.error);
          break;
        }
        const std::string outcome =
            end.error ? "ended with \"" + end.error->message + "\"" : "succeeded";
        ++Tally()[kCallNames[call]][outcome];
        FailedCalls() += end.injected;
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Conversion, IoFaultSweep,
    ::testing::Combine(::testing::Values(Call::kOpen, Call::kCreate, Call::kRead, Call::kWrite,
                                         Call::kSize, Call::kTruncate, Call::kClose,
                                         Call::kList, Call::kRename),
                       ::testing::Bool()),
    [](const auto& info) {
      return std::string(kCallNames[std::get<0>(info.param)]) +
             (std::get<1>(info.param) ? "FromThenOn" : "Once");
    });

// An input of more than 4 MiB is read, checked and rewritten on helper
// threads (with two processors or more), where a failure must end the run
// just as clearly. The reads (of parts, side by side, which the checking
// threads follow) and the writes (of the shares the helpers rewrote) are
// too many to fail each in turn: the
// middle and the last of each fail, once and from then on, over an older
// output. The other calls are made outside the threads, as in the sweep
// above.
std::string LargeHexInput() {
  std::string image = HexInput();
  image.resize(image.size() - std::string(":00000001FF\r\n").size());
  // Each copy under a base of its own, so that no byte is given twice.
  std::string input;
  for (unsigned upper = 0; input.size() < (std::size_t{9} << 19); ++upper) {
    input += testing::HexRecord(4, 0, {upper >> 8, upper & 0xFF}) + "\r\n" + image;
  }
  return input + ":00000001FF\r\n";
}

TEST(IoFaultSweepThreaded, TheMiddleAndLastReadAndWriteFail) {
  const std::string input = LargeHexInput();
  World clean(false, true, input);
  std::array<int, Call::kCalls> calls{};
  const auto cleanEnd = Convert(clean, Call::kCalls, 0, false, &calls).error;
  ASSERT_FALSE(cleanEnd) << FormatError(*cleanEnd);
  const std::string expected = clean.Read("OUT.MOT");
  ASSERT_TRUE(LooksFinished(expected));
  for (const Call call : {Call::kRead, Call::kWrite}) {
    for (const int nth : {(calls[call] + 1) / 2, calls[call]}) {
      for (const bool fromThenOn : {false, true}) {
        SCOPED_TRACE(std::string(kCallNames[call]) + " number " + std::to_string(nth) + " of " +
                     std::to_string(calls[call]) + (fromThenOn ? " and on" : " once"));
        World world(false, true, input);
        const RunEnd end = RunWithFault(world, call, nth, fromThenOn, true, expected);
        EXPECT_GT(end.injected, 0);
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

}  // namespace
}  // namespace ostrel

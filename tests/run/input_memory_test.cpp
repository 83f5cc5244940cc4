// An input larger than the memory that can be had ends the run with an
// error, before any output is asked for.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "run/conversion_run.h"

namespace ostrel {
namespace {

// Streams whose input claims a size no memory holds.
class HugeInput final : public CharStreams {
 public:
  bool outputAsked = false;
  Result<bool> ChooseInputFile(std::string_view) override { return true; }
  Result<bool> ChooseOutputFile(std::string_view) override {
    outputAsked = true;
    return true;
  }
  std::size_t ReadBytes(char*, std::size_t) override { return 0; }
  void WriteDiskText(std::string_view) override {}
  void WriteText(std::string_view) override {}
  void WriteLineEnd() override {}
  void CloseInput() override {}
  void CloseOutput(bool) override {}
  std::string OutputName() const override { return "HUGE.MOT"; }
  std::string InputName() const override { return "HUGE.OBJ"; }
  std::size_t InputSize() const override { return std::size_t{1} << 62; }
  std::optional<Error> Failure() const override { return std::nullopt; }
};

class NoWarnings final : public MessageSink {
 public:
  void Report(const Warning&) override {}
};

TEST(InputMemory, AnInputTooLargeForTheMemoryIsAnError) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' allocators end the program instead of throwing";
#endif
  HugeInput streams;
  NoWarnings diagnostics;
  WorkerPool pool(WorkerPool::WorkersForThisMachine());
  const auto error = RunConversion(streams, diagnostics, pool);
  ASSERT_TRUE(error);
  EXPECT_EQ(FormatError(*error),
            "ostrel: HUGE.OBJ: not enough memory to hold the input (4611686018427387904 bytes)");
  EXPECT_FALSE(streams.outputAsked);
}

}  // namespace
}  // namespace ostrel

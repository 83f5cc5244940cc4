// Every input a fuzz target failed on, and the seeds it starts from, run
// through the target's own check again.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/name_entry_check.h"
#include "fuzz/pipeline_check.h"
#include "fuzz/record_rewriting_check.h"

namespace ostrel {
namespace {

using Check = bool (*)(const std::uint8_t*, std::size_t);

// Returns how many inputs it ran.
int Replay(const std::string& target, Check check) {
  // Counts inputs over both folders together; the tests below need only the sum to be above 0.
  int replayed = 0;
  for (const char* folder : {"regressions", "corpus"}) {
    const std::filesystem::path dir = std::filesystem::path(OSTREL_FUZZ_DIR) / folder / target;
    // directory_iterator throws on a folder that does not exist, so a target with no regressions
    // yet is passed over here.
    if (!std::filesystem::is_directory(dir)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (!entry.is_regular_file() || entry.path().filename().string().starts_with(".")) continue;
      std::ifstream file(entry.path(), std::ios::binary);
      // An empty file is an input too: the check then gets size 0, with a pointer it must not read
      // through.
      const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
      EXPECT_TRUE(check(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
          << entry.path();
      // Counted even when the check failed, as EXPECT_TRUE lets the loop go on to the next input.
      ++replayed;
    }
  }
  return replayed;
}

TEST(FuzzRegressions, RecordRewriting) {
  // Asking for more than 0 makes a misspelt or empty folder fail instead of passing with nothing
  // run.
  EXPECT_GT(Replay("record_rewriting", fuzz::CheckRecordRewriting), 0);
}
TEST(FuzzRegressions, NameEntry) { EXPECT_GT(Replay("name_entry", fuzz::CheckNameEntry), 0); }
TEST(FuzzRegressions, Pipeline) { EXPECT_GT(Replay("pipeline", fuzz::CheckPipeline), 0); }
TEST(FuzzRegressions, PipelineOptions) {
  EXPECT_GT(Replay("pipeline_options", fuzz::CheckPipelineWithOptions), 0);
}

}  // namespace
}  // namespace ostrel

// The output options hold on the threaded path: a run of a few MiB, whose
// stages all have helpers, gives under each option what the run on the
// calling thread alone gives, to the byte, refusals and warnings included.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/pipeline_check.h"

namespace ostrel {
namespace {

namespace model = fuzz::pipeline_model;

// An input the pipeline's fuzz seed makes: data records in order with a
// type 04 base per 64 KiB and events at the places where the stages cut it.
model::Input Generated(const char* seed) {
  const auto path = std::filesystem::path(OSTREL_FUZZ_DIR) / "corpus" / "pipeline" / seed;
  std::ifstream file(path, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
  EXPECT_FALSE(bytes.empty()) << path;
  fuzz::FuzzInput in(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return model::Generate(in);
}

struct Case {
  const char* what;
  OutputOptions options;
  bool refused;
  // What the output starts and ends with.
  std::string first;
  std::string last;
};

std::vector<Case> Cases() {
  auto with = [](auto set) {
    OutputOptions options;
    set(options);
    return options;
  };
  return {
      {"--header --count --lf --no-end-mark", with([](OutputOptions& o) {
         o.header = true;
         o.count = true;
         o.lfLineEnds = true;
         o.endMark = false;
       }),
       false, "S00A00004F55542E4D4F54DF\n", "\n"},
      {"--s3 --offset=0x08000000 --start=0x8000", with([](OutputOptions& o) {
         o.width = AddressWidth::kS3;
         o.offset = 0x08000000;
         o.start = 0x8000;
       }),
       false, "S3", "S705000080007A\r\n\x1A"},
      {"--offset=0x1234: no head shared", with([](OutputOptions& o) { o.offset = 0x1234; }), false,
       "S2", "\x1A"},
      {"--s1: refused past FFFF", with([](OutputOptions& o) { o.width = AddressWidth::kS1; }), true,
       "", ""},
      {"--offset=-1: refused below 0", with([](OutputOptions& o) { o.offset = -1; }), true, "", ""},
  };
}

TEST(OutputOptionsThreads, HelpersGiveWhatTheCallingThreadGives) {
  for (const char* seed : {"crlf_across_parts", "long_lines_in_order"}) {
    const model::Input input = Generated(seed);
    ASSERT_GE(input.text.size(), kLeastTextForHelpers);
    for (const Case& c : Cases()) {
      SCOPED_TRACE(std::string(seed) + ", " + c.what);
      const model::Outcome alone = model::Run(input.text, input.sized, 0, c.options);
      ASSERT_EQ(alone.error.has_value(), c.refused) << model::Describe(alone.error);
      if (!c.refused) {
        ASSERT_TRUE(alone.output);
        EXPECT_TRUE(alone.output->starts_with(c.first)) << alone.output->substr(0, 40);
        EXPECT_TRUE(alone.output->ends_with(c.last))
            << alone.output->substr(alone.output->size() - 40);
      } else {
        EXPECT_FALSE(alone.output);
        EXPECT_NE(alone.error->line, 0u);
      }
      for (const int workers : {3, 7}) {
        const model::Outcome helped = model::Run(input.text, input.sized, workers, c.options);
        EXPECT_EQ(model::Difference(alone, helped), "") << workers << " workers";
      }
    }
  }
}

}  // namespace
}  // namespace ostrel

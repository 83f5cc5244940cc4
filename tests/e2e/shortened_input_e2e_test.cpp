// An input that gets shorter while the program reads it, which it maps:
// the run ends with an error, not with SIGBUS, and the output is left as a
// failed run leaves it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "e2e/program_runner.h"
#include "support/hex_records.h"

namespace ostrel::e2e {
namespace {

// Records enough that the rewriting, which starts once the output is
// chosen, reads pages that the file no longer holds; too few for the
// helpers, which would rewrite while the output is asked for.
std::string Input() {
  std::string text;
  for (unsigned i = 0; i < 8192; ++i) {
    text += testing::HexRecord(0, i * 8 % 0x10000, std::vector<unsigned>(8, i & 0xFF)) + "\r\n";
  }
  return text + ":00000001FF\r\n";
}

TEST(ShortenedInputE2E, TheRunFailsAndTheOlderOutputStays) {
  TempDir dir;
  dir.Write("IN.OBJ", Input());
  dir.Write("OUT.MOT", "older output");
  // The check has read the whole input when the output is asked for: the
  // file is cut then, before the rewriting reads it again.
  TerminalStep chooseOutput("out> ", "OUT\r");
  chooseOutput.alsoWaitFor = [&] { return ::truncate(dir.File("IN.OBJ").c_str(), 100) == 0; };
  const TerminalResult result =
      RunOnTerminal(dir, {"IN"}, {chooseOutput, TerminalStep("overwrite? ", "Y")});
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.out.find("ostrel: IN.OBJ: cannot read: the file got shorter while it was read"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(dir.Read("OUT.MOT"), "older output");
  EXPECT_EQ(dir.Files().size(), 2u);  // no new hidden file is left beside it
}

}  // namespace
}  // namespace ostrel::e2e

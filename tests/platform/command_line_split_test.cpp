// The Windows command tail split into arguments, on every host: the table
// holds what CommandLineToArgvW makes of each tail (checked against it on
// Windows in command_line_windows_test.cpp).
#include "platform/command_line_split.h"

#include <gtest/gtest.h>

#include "platform/command_line_split_cases.h"

namespace ostrel::platform {
namespace {

TEST(CommandLineSplit, ArgumentsByTheRulesOfWindows) {
  for (const SplitCase& c : kSplitCases) {
    const std::vector<std::wstring> expected(c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(SplitArguments(c.tail), expected) << SplitCaseName(c.tail);
  }
}

}  // namespace
}  // namespace ostrel::platform

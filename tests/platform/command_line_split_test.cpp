// The Windows command line taken apart, on every host: the table holds
// what CommandLineToArgvW makes of each tail (checked against it on
// Windows in command_line_windows_test.cpp).
#include "platform/command_line.h"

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

TEST(CommandLineSplit, TheTailFollowsTheProgramsName) {
  const std::pair<std::wstring_view, std::wstring_view> cases[] = {
      {L"ostrel.exe IN OUT", L" IN OUT"},
      {L"ostrel", L""},
      {L"ostrel.exe   IN  OUT Y", L"   IN  OUT Y"},
      {L"\"C:\\Program Files\\ostrel.exe\" IN", L" IN"},
      {L"\"C:\\Tools\\ostrel\"IN", L"IN"},
      {L"C:\\TOOLS\\OSTREL.EXE\tIN", L"\tIN"},
      {L"ostrel \"MY FILE\" OUT", L" \"MY FILE\" OUT"},
      {L"\"unclosed quote", L""},
  };
  for (const auto& [line, tail] : cases) {
    EXPECT_EQ(CommandTailOf(line), tail) << SplitCaseName(line);
  }
}

}  // namespace
}  // namespace ostrel::platform

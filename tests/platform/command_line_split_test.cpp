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
    EXPECT_EQ(ArgumentsOf(L"ostrel.exe " + std::wstring(c.tail)), expected) << SplitCaseName(c.tail);
  }
}

// The program's name is no argument, quoted or not.
TEST(CommandLineSplit, TheArgumentsFollowTheProgramsName) {
  const std::pair<std::wstring_view, std::vector<std::wstring>> cases[] = {
      {L"ostrel.exe IN OUT", {L"IN", L"OUT"}},
      {L"ostrel", {}},
      {L"ostrel.exe   IN  OUT Y", {L"IN", L"OUT", L"Y"}},
      {L"\"C:\\Program Files\\ostrel.exe\" IN", {L"IN"}},
      {L"\"C:\\Tools\\ostrel\"IN", {L"IN"}},
      {L"C:\\TOOLS\\OSTREL.EXE\tIN", {L"IN"}},
      {L"ostrel \"MY FILE\" OUT", {L"MY FILE", L"OUT"}},
      {L"\"unclosed quote", {}},
  };
  for (const auto& [line, arguments] : cases) {
    EXPECT_EQ(ArgumentsOf(line), arguments) << SplitCaseName(line);
  }
}

}  // namespace
}  // namespace ostrel::platform

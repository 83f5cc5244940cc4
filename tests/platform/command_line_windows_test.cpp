// The command line as Windows hands it over: what follows the program's
// name, with its blanks and quotes as typed.
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>
#include <shellapi.h>

#include "platform/command_line_split_cases.h"

namespace ostrel::platform {
namespace {

// The table of the portable test is what the system's own splitting makes
// of each tail, after a program's name.
TEST(WindowsCommandLine, TheSplittingIsTheSystems) {
  for (const SplitCase& c : kSplitCases) {
    const std::wstring line = L"ostrel.exe " + std::wstring(c.tail);
    int count = 0;
    wchar_t** argv = ::CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(argv, nullptr) << SplitCaseName(c.tail);
    const std::vector<std::wstring> system(argv + 1, argv + count);
    ::LocalFree(argv);
    EXPECT_EQ(ArgumentsOf(line), system) << SplitCaseName(c.tail);
    const std::vector<std::wstring> expected(c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(system, expected) << SplitCaseName(c.tail);
  }
}

}  // namespace
}  // namespace ostrel::platform

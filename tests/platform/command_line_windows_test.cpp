// The command line as Windows hands it over: what follows the program's
// name, with its blanks and quotes as typed.
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace ostrel::platform {
namespace {

TEST(WindowsCommandLine, TheTailFollowsTheProgramsName) {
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
    EXPECT_EQ(CommandTailOf(line), tail) << std::filesystem::path(line).string();
  }
}

}  // namespace
}  // namespace ostrel::platform

// The command line as the host hands it over.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ostrel::platform {

// The words after the program's name: POSIX's argv; on Windows the one
// command line, split below, each word in UTF-8 as typed keys are.
#ifdef _WIN32
std::vector<std::string> CommandWords(int argc, const char* const* argv);
// /? asks a program for its usage, as it does the system's own.
inline constexpr bool kSlashQuestionIsHelp = true;
#else
inline std::vector<std::string> CommandWords(int argc, const char* const* argv) {
  if (argc < 1) return {};
  return {argv + 1, argv + argc};
}
// /? is a name like any other.
inline constexpr bool kSlashQuestionIsHelp = false;
#endif

// The arguments after the program's name in a Windows command line, by the
// rules of CommandLineToArgvW and the C runtime; pure, so that every host's
// tests run it.
std::vector<std::wstring> ArgumentsOf(std::wstring_view line);

}  // namespace ostrel::platform

// The command line as the host hands it over.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ostrel::platform {

// The text after the program's name, as typed, when the host hands the
// program one command-line string (Windows); none when it hands over only
// the separate arguments (POSIX), which the caller then joins.
std::optional<std::string> CommandTail();

#ifdef _WIN32
// What follows the program's name in a Windows command line: the name ends
// at its closing quote when it starts with one, else at its first blank or
// tab.
std::wstring_view CommandTailOf(std::wstring_view line);
#endif

}  // namespace ostrel::platform

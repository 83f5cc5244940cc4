// The command line as the host hands it over.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ostrel::platform {

// The words after the program's name. POSIX hands them over as argv;
// Windows hands over one string, which is split by the system's rules for
// a program's arguments (see command_line_split.h), each word then in
// UTF-8, as typed keys are.
std::vector<std::string> CommandWords(int argc, const char* const* argv);

#ifdef _WIN32
// What follows the program's name in a Windows command line: the name ends
// at its closing quote when it starts with one, else at its first blank or
// tab.
std::wstring_view CommandTailOf(std::wstring_view line);
#endif

}  // namespace ostrel::platform

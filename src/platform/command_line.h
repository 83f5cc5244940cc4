// The command line as the host hands it over.
#pragma once

#include <optional>
#include <string>

namespace ostrel::platform {

// The text after the program's name, as typed, when the host hands the
// program one command-line string (Windows); none when it hands over only
// the separate arguments (POSIX), which the caller then joins.
std::optional<std::string> CommandTail();

}  // namespace ostrel::platform

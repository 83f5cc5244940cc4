#include "platform/command_line.h"

namespace ostrel::platform {

// POSIX hands over argv only.
std::optional<std::string> CommandTail() { return std::nullopt; }

}  // namespace ostrel::platform

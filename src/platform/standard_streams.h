// Standard output and standard error, unbuffered: what is written is out
// when the call returns.
#pragma once

#include <string_view>

namespace ostrel::platform {

void WriteStandardOutput(std::string_view text);
// Diagnostics.
void WriteStandardError(std::string_view text);

}  // namespace ostrel::platform

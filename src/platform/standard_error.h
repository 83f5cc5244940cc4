// Diagnostics go to standard error, unbuffered.
#pragma once

#include <string_view>

namespace ostrel::platform {

void WriteStandardError(std::string_view text);

}  // namespace ostrel::platform

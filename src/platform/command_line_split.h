// A Windows command tail split into a program's arguments. Pure, so that
// every host's unit tests run it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ostrel::platform {

// The arguments in `tail`, the command line after the program's name, by
// the rules that CommandLineToArgvW and the C runtime apply: blanks and
// tabs separate them; quotes group blanks into an argument and are
// removed; 2n backslashes before a quote become n and the quote groups,
// 2n+1 become n and a literal quote; other backslashes stay as they are.
// A quote closing a group that is followed by two more is one literal
// quote, and ends the group.
std::vector<std::wstring> SplitArguments(std::wstring_view tail);

}  // namespace ostrel::platform

// Standard output and standard error, unbuffered: what is written is out
// when the call returns.
#pragma once

#include <string_view>

namespace ostrel::platform {

// A line end in `text` is an LF, or the CR LF of the dialogue. On a terminal
// each reaches the screen as CR LF, whatever state the terminal is in: the
// terminal's own CR is left to it when it adds one to an LF, and written
// here when it does not (as while the dialogue holds it in raw mode).
// Anywhere else the text goes out as it is, but for standard output on
// Windows, where a file or a pipe gets CR LF too, as Windows text has it.
void WriteStandardOutput(std::string_view text);
// Warnings and errors. Where the console shows another code page than
// UTF-8 (on Windows), an ellipsis (U+2026) in them is written as "...".
void WriteStandardError(std::string_view text);

}  // namespace ostrel::platform

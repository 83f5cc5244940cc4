// Standard output and standard error, unbuffered: what is written is out
// when the call returns.
#pragma once

#include <string_view>

namespace ostrel::platform {

// A line end in `text` is an LF, or the dialogue's CR LF. A terminal shows
// each as CR LF, in raw mode too; anywhere else the text goes out as it is,
// but for standard output on Windows, where a file gets CR LF as well.
void WriteStandardOutput(std::string_view text);
// Where a Windows console shows another code page than UTF-8, an ellipsis
// (U+2026) is written as "...".
void WriteStandardError(std::string_view text);

}  // namespace ostrel::platform

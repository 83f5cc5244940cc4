// The line end inside the program.
#pragma once

namespace ostrel {

// Every line end is this one character inside the program: files store it
// as CR LF (and read a lone CR or LF as one too), the screen shows it as a
// new line, and the Enter key arrives as it.
inline constexpr char kEolChar = 0x1E;

}  // namespace ostrel

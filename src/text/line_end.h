// The line end inside the program.
#pragma once

namespace ostrel {

// Every line end is this one character inside the program: files store it
// as CR LF (and read a lone CR or LF as one too), the screen shows it as a
// new line, and the Enter key arrives as it.
inline constexpr char kEolChar = 0x1E;

// Ends the text of a file; closing a written file puts it after the last character.
inline constexpr char kEndMark = 0x1A;

// A byte 0x1E read from a file is held as this one, the end mark's code,
// so that it is not taken for a line end; the check refuses it. Nothing
// else puts this code into a text read from a file, where the end mark
// ends the text.
inline constexpr char kEolByteStandIn = 0x1A;

}  // namespace ostrel

// Where the rules for names and command-line words differ between the
// hosts: above src/platform/ nothing else knows which host it runs on.
#pragma once

namespace ostrel::platform {

#ifdef _WIN32
// Windows takes \ and / as separators, and drive letters: names go as typed.
inline constexpr bool kBackslashIsASeparator = true;
// /? asks a program for its usage, as it does the system's own.
inline constexpr bool kSlashQuestionIsHelp = true;
#else
// Users of drive-style names mean a separator by a backslash
// (DK:\DIR\FOO.OBJ), so on POSIX it is turned into /.
inline constexpr bool kBackslashIsASeparator = false;
// /? is a name like any other.
inline constexpr bool kSlashQuestionIsHelp = false;
#endif

}  // namespace ostrel::platform

// The one place where the rules for names and command-line words differ
// between the hosts; above src/platform/ nothing else knows which host it
// runs on. (Whether the system matches names with case ignored is the host
// files' own answer, HostFiles::IgnoresCase.)
#pragma once

namespace ostrel::platform {

#ifdef _WIN32
// Windows takes both \ and / as separators, and a drive letter as its own:
// names go to it as typed.
inline constexpr bool kBackslashIsASeparator = true;
// /? asks a program for its usage, as it does the system's own.
inline constexpr bool kSlashQuestionIsHelp = true;
#else
// On POSIX a backslash is a character of a name; users of drive-style names
// mean a separator by it (DK:\DIR\FOO.OBJ), so it is turned into /.
inline constexpr bool kBackslashIsASeparator = false;
// /? is a name like any other.
inline constexpr bool kSlashQuestionIsHelp = false;
#endif

}  // namespace ostrel::platform

#include "platform/command_line.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string_view>

#include "platform/host_files_windows.h"

namespace ostrel::platform {

std::wstring_view CommandTailOf(std::wstring_view line) {
  std::wstring_view rest = line;
  // The name ends at the closing quote when it starts with one, else at the
  // first blank or tab, as the system's own splitting has it.
  std::size_t end = 0;
  if (!rest.empty() && rest[0] == L'"') {
    end = rest.find(L'"', 1);
    end = end == std::wstring_view::npos ? rest.size() : end + 1;
  } else {
    end = rest.find_first_of(L" \t");
    if (end == std::wstring_view::npos) end = rest.size();
  }
  rest.remove_prefix(end);
  return rest;
}

std::optional<std::string> CommandTail() {
  // The whole command line, the program's name first, as the starting
  // program wrote it: its words are kept as typed, blanks and quotes
  // included, rather than split into argv and joined again.
  const wchar_t* line = ::GetCommandLineW();
  if (line == nullptr) return std::string();
  // The words reach the dialogue in the console's code page, as typed keys do.
  return NarrowName(std::wstring(CommandTailOf(line)));
}

}  // namespace ostrel::platform

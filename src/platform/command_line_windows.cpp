#include "platform/command_line.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string_view>

#include "platform/command_line_split.h"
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

std::vector<std::string> CommandWords(int, const char* const*) {
  // The whole command line, the program's name first, as the starting
  // program wrote it; split here rather than by the C runtime, so that the
  // rules are ours and tested.
  const wchar_t* line = ::GetCommandLineW();
  if (line == nullptr) return {};
  std::vector<std::string> words;
  // The words reach the dialogue in UTF-8, as typed keys do.
  for (const std::wstring& argument : SplitArguments(CommandTailOf(line))) {
    words.push_back(NarrowName(argument));
  }
  return words;
}

}  // namespace ostrel::platform

#include "platform/command_line.h"

#include <windows.h>

#include "platform/host_files.h"

namespace ostrel::platform {

std::vector<std::string> CommandWords(int, const char* const*) {
  // Split here rather than by the C runtime, so that the rules are tested.
  const wchar_t* line = ::GetCommandLineW();
  if (line == nullptr) return {};
  std::vector<std::string> words;
  for (const std::wstring& argument : ArgumentsOf(line)) {
    words.push_back(NarrowName(argument));
  }
  return words;
}

}  // namespace ostrel::platform

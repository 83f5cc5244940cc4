#include "platform/command_line.h"

namespace ostrel::platform {
namespace {

bool IsSeparator(wchar_t ch) { return ch == L' ' || ch == L'\t'; }

}  // namespace

std::wstring_view CommandTailOf(std::wstring_view line) {
  std::size_t end = 0;
  if (!line.empty() && line[0] == L'"') {
    end = line.find(L'"', 1);
    end = end == std::wstring_view::npos ? line.size() : end + 1;
  } else {
    end = line.find_first_of(L" \t");
    if (end == std::wstring_view::npos) end = line.size();
  }
  return line.substr(end);
}

std::vector<std::wstring> SplitArguments(std::wstring_view tail) {
  std::vector<std::wstring> arguments;
  std::size_t at = 0;
  for (;;) {
    while (at < tail.size() && IsSeparator(tail[at])) ++at;
    if (at == tail.size()) return arguments;
    std::wstring argument;
    // 1 inside a group, 0 outside; while a run of quotes is read, the
    // run's quotes so far, the group's opening one included.
    int quotes = 0;
    while (at < tail.size() && (quotes == 1 || !IsSeparator(tail[at]))) {
      if (tail[at] == L'\\') {
        std::size_t backslashes = 0;
        while (at < tail.size() && tail[at] == L'\\') ++backslashes, ++at;
        if (at == tail.size() || tail[at] != L'"') {
          argument.append(backslashes, L'\\');
          continue;
        }
        argument.append(backslashes / 2, L'\\');
        if (backslashes % 2 == 1) {
          argument += L'"';
          ++at;
          continue;
        }
      }
      if (tail[at] != L'"') {
        argument += tail[at++];
        continue;
      }
      // A quote, and those straight after it: every third of a run is a
      // literal quote, counted from the group's opening one.
      ++quotes;
      ++at;
      while (at < tail.size() && tail[at] == L'"') {
        if (++quotes == 3) {
          argument += L'"';
          quotes = 0;
        }
        ++at;
      }
      if (quotes == 2) quotes = 0;
    }
    arguments.push_back(std::move(argument));
  }
}

}  // namespace ostrel::platform

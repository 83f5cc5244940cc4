#include "platform/command_line.h"

#include <algorithm>

namespace ostrel::platform {

std::vector<std::wstring> ArgumentsOf(std::wstring_view line) {
  const auto isSeparator = [](wchar_t ch) { return ch == L' ' || ch == L'\t'; };
  // The program's name ends at its closing quote, else at its first blank or tab.
  const bool quoted = line.starts_with(L'"');
  std::size_t at = std::min(quoted ? line.find(L'"', 1) : line.find_first_of(L" \t"), line.size());
  if (quoted && at < line.size()) ++at;
  std::vector<std::wstring> arguments;
  for (;;) {
    while (at < line.size() && isSeparator(line[at])) ++at;
    if (at == line.size()) return arguments;
    std::wstring argument;
    // 1 inside a group, 0 outside; while a run of quotes is read, the
    // run's quotes so far, the group's opening one included.
    int quotes = 0;
    while (at < line.size() && (quotes == 1 || !isSeparator(line[at]))) {
      // 2n backslashes before a quote become n and the quote groups; 2n+1, n and a quote.
      if (line[at] == L'\\') {
        std::size_t backslashes = 0;
        while (at < line.size() && line[at] == L'\\') ++backslashes, ++at;
        if (at == line.size() || line[at] != L'"') {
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
      if (line[at] != L'"') {
        argument += line[at++];
        continue;
      }
      // A quote, and those straight after it: every third of a run is a
      // literal quote, counted from the group's opening one.
      ++quotes;
      ++at;
      while (at < line.size() && line[at] == L'"') {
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

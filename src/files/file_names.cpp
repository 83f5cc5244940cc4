#include "files/file_names.h"

#include <algorithm>

#include "platform/host_rules.h"

namespace ostrel {
namespace {

constexpr std::string_view kCurrentDirectory = "DK:";

// Changes ASCII letters only, whatever the locale; other bytes compare as they stand.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
bool IsLetter(char c) { return Upper(c) >= 'A' && Upper(c) <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::string> ResolveMedium(std::string_view name) {
  // The prefix ends at a colon among the first four characters; a character
  // with code 0 does not stop the search for it.
  const std::size_t colon = name.substr(0, 4).find(':');
  if (colon == std::string_view::npos) return "DK ";
  const std::string_view prefix = name.substr(0, colon);
  if (prefix.empty() || !IsLetter(prefix[0])) return std::nullopt;
  std::string medium = {Upper(prefix[0]), ' ', ' '};
  for (std::size_t i = 1; i < prefix.size(); ++i) {
    const char c = prefix[i];
    if (c == '\0') break;
    if (!IsLetter(c) && !IsDigit(c) && c != ' ') return std::nullopt;
    medium[i] = Upper(c);
  }
  // "DK " for the current directory, or one of the 26 drive letters.
  if (medium != "DK " && medium.substr(1) != "  ") return std::nullopt;
  return medium;
}

std::string_view HostNameAsTyped(std::string_view name, NameSource source) {
  name = name.substr(0, name.find('\0'));
  if (name.starts_with(kCurrentDirectory)) {
    name.remove_prefix(kCurrentDirectory.size());
    if (source == NameSource::kKeys) name = name.substr(0, name.find(' '));
  }
  return name;
}

FileResult HostNameOf(std::string_view name, std::string& hostName, NameSource source) {
  name = HostNameAsTyped(name, source);
  if (name.empty()) return resFailed;
  if (source == NameSource::kKeys && name.size() > kMaxHostNameLength) return resFailed;
  hostName = name;
  // DK:\DIR\FOO.OBJ is typed by users of drive-style names for /DIR/FOO.OBJ.
  if (!platform::kBackslashIsASeparator) std::replace(hostName.begin(), hostName.end(), '\\', '/');
  return resOk;
}

}  // namespace ostrel

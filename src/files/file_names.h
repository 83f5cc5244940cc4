// What a file name means on disk. Its medium prefix is "DK:" for the
// current directory, or a drive letter "A:" to "Z:"; only "DK:" is taken
// off, and every other name goes to the host as it stands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>


namespace ostrel {

enum FileResult : std::uint8_t {
  resOk,
  resFailed,  // the name does not make a host name
};

// Longer host names typed at the console are refused.
inline constexpr std::size_t kMaxHostNameLength = 78;

// Keys typed at the console make a name that ends at a blank, of
// kMaxHostNameLength characters at most; a word of the command line is a
// name whole, blanks and all, as long as the host takes.
enum class NameSource : unsigned char { kKeys, kCommandLine };

// The medium the name's prefix selects, as three characters ("DK ", "A  "),
// "DK " for none; nothing when the prefix names no known medium.
std::optional<std::string> ResolveMedium(std::string_view name);

// The host's name for `name`: "DK:" removed, for keys cut at its first
// blank, a backslash turned into the host's separator. resFailed for an
// empty name and, for keys, for one longer than kMaxHostNameLength.
FileResult HostNameOf(std::string_view name, std::string& hostName,
                      NameSource source = NameSource::kKeys);

// The name as HostNameOf cuts it, for messages about one it refused.
std::string_view HostNameAsTyped(std::string_view name, NameSource source = NameSource::kKeys);

}  // namespace ostrel

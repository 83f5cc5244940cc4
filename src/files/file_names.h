// What a file name means on disk. A name may start with a medium prefix:
// "DK:" for the current directory, or a drive letter "A:" to "Z:". Only an
// exact "DK:" is taken off; every other name goes to the host as it stands.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_rec.h"

namespace ostrel {

// Longer host names typed at the console are refused.
inline constexpr std::size_t kMaxHostNameLength = 78;

// Where a name came from. Keys typed at the console make a name of DOS's
// rules: it ends at a blank, and its host name is kMaxHostNameLength
// characters at most. A word of the command line is a name whole, blanks
// and all, as long as the host takes.
enum class NameSource : unsigned char { kKeys, kCommandLine };

// The medium the name's prefix selects, in its normalised form of three
// characters ("DK ", "A  "); none when the prefix is ill-formed or names no
// known medium. A name without a prefix is on "DK".
std::optional<std::string> ResolveMedium(std::string_view name);

// The host's name for `name`: "DK:" removed and, for keys, the name cut at
// its first blank, a backslash turned into a path separator where the host
// does not take it as one itself (platform/host_rules.h). resFailed for an
// empty name and, for keys, for one longer than kMaxHostNameLength.
FileResult HostNameOf(std::string_view name, std::string& hostName,
                      NameSource source = NameSource::kKeys);

// The name as HostNameOf cuts it, before its length is checked and its
// separators are turned: for messages about a name that was refused.
std::string_view HostNameAsTyped(std::string_view name, NameSource source = NameSource::kKeys);

// The directory part of a host name ("." for none) and the name inside it.
std::string DirectoryOf(std::string_view hostName);
std::string_view LeafOf(std::string_view hostName);

// The one entry of `names` that matches `leaf` when case is ignored; none
// when no entry does, or several.
std::optional<std::string> MatchIgnoringCase(const std::vector<std::string>& names,
                                             std::string_view leaf);

}  // namespace ostrel

// Looking a file up: medium, host name, and the host's open or create.
#include <algorithm>
#include <cerrno>
#include <vector>

#include "files/file_system.h"
#include "platform/host_files.h"

namespace ostrel {
namespace {

using platform::Access;
using platform::FileHandle;
using platform::HostFiles;

platform::SystemHostFiles systemHost;
HostFiles* hostInUse = &systemHost;

// "DK:", a drive letter, or no prefix: a colon among the first four
// characters ends it, or a character with code 0 before it; blanks pad it.
bool KnownMedium(std::string_view name) {
  const std::size_t colon = name.substr(0, 4).find(':');
  if (colon == std::string_view::npos) return true;
  std::string_view prefix = name.substr(0, colon);
  prefix = prefix.substr(0, prefix.find('\0'));
  while (prefix.ends_with(' ')) prefix.remove_suffix(1);
  if (prefix.size() == 1) return Upper(prefix[0]) >= 'A' && Upper(prefix[0]) <= 'Z';
  return prefix.size() == 2 && Upper(prefix[0]) == 'D' && Upper(prefix[1]) == 'K';
}

// The name as HostNameOf cuts it, also for one it refused.
std::string_view HostNameAsTyped(std::string_view name, NameSource source) {
  name = name.substr(0, name.find('\0'));
  if (name.starts_with(kCurrentMedium)) {
    name.remove_prefix(kCurrentMedium.size());
    if (source == NameSource::kKeys) name = name.substr(0, name.find(' '));
  }
  return name;
}

bool Missing(const Result<FileHandle>& handle) { return !handle && handle.error().code == ENOENT; }

// IN.OBJ finds in.obj when that is the only name in its folder that
// matches with case ignored; `name` becomes the one opened.
Result<FileHandle> OpenIgnoringCase(HostFiles& host, std::string& name, Access access) {
  const std::size_t slash = name.rfind('/');
  const std::string_view leaf = std::string_view(name).substr(slash + 1);  // npos + 1 is 0
  const std::string folder =
      slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  const Result<std::vector<std::string>> names = host.ListDirectory(folder);
  auto matches = [&](const std::string& entry) {
    return std::equal(entry.begin(), entry.end(), leaf.begin(), leaf.end(),
                      [](char a, char b) { return Upper(a) == Upper(b); });
  };
  if (!names) return platform::HostFailure(ENOENT);
  const auto found = std::find_if(names->begin(), names->end(), matches);
  if (found == names->end() || *found == leaf ||
      std::find_if(found + 1, names->end(), matches) != names->end()) {
    return platform::HostFailure(ENOENT);
  }
  std::string opened = name.substr(0, name.size() - leaf.size()) + *found;
  Result<FileHandle> handle = host.Open(opened, access);
  if (handle) name = std::move(opened);
  return handle;
}

// The host's refusal in the user's words; none for an input's absence.
Error Refusal(Error failure, bool output, bool found) {
  const int code = failure.code;
  if (code == 0 || (!output && code == ENOENT)) {
    failure.message.clear();
  } else if (output && found && (code == EACCES || code == EPERM || code == EROFS)) {
    failure.message = "read-only file";
  } else if (output && code == ENOENT) {
    failure.message = "no such folder";  // a create finds no file: its folder is missing
  } else {
    failure.message = platform::RefusalText(failure);
  }
  return failure;
}

}  // namespace

std::optional<std::string> HostNameOf(std::string_view name, NameSource source) {
  if (!KnownMedium(name)) return std::nullopt;
  name = HostNameAsTyped(name, source);
  if (name.empty()) return std::nullopt;
  if (source == NameSource::kKeys && name.size() > kMaxHostNameLength) return std::nullopt;
  std::string hostName(name);
  if (!platform::kBackslashIsASeparator) std::replace(hostName.begin(), hostName.end(), '\\', '/');
  return hostName;
}

void FileLookup(FileRec& f, std::string_view name, bool createIfMissing, NameSource source) {
  f.failure = Error{};  // refused before the host is asked: nothing more to say
  const std::optional<std::string> hostName = HostNameOf(name, source);
  if (!hostName) {
    // Refused as the system refuses a name too long.
    const std::string_view typed = HostNameAsTyped(name, source);
    if (KnownMedium(name) && typed.size() > kMaxHostNameLength) {
      f.failure = platform::HostFailure(ENAMETOOLONG);
      f.failure->message =
          "name longer than " + std::to_string(kMaxHostNameLength) + " characters";
      f.hostName = typed;
    }
    return;
  }

  HostFiles& host = HostFilesInUse();
  const Access access = createIfMissing ? Access::kWriteOnly : Access::kReadOnly;
  f.hostName = *hostName;
  Result<FileHandle> handle = host.Open(*hostName, access);
  if (Missing(handle)) handle = OpenIgnoringCase(host, f.hostName, access);
  const bool found = !Missing(handle);
  if (!found && createIfMissing) {
    handle = host.Create(*hostName);
    f.newFlag = static_cast<bool>(handle);
    // Someone else's file appeared meanwhile: open it as found.
    if (!handle && handle.error().code == EEXIST) handle = host.Open(*hostName, access);
  }
  if (!handle) {
    f.failure = Refusal(std::move(handle.error()), createIfMissing, found);
    return;
  }
  f.failure.reset();
  f.isOpen = true;
  f.host = &host;
  f.handle = *handle;
  const Result<platform::FileIdentity> identity = host.Identify(f.handle);
  f.identity = identity ? std::optional(*identity) : std::nullopt;
}

platform::HostFiles& HostFilesInUse() { return *hostInUse; }

void UseHostFiles(platform::HostFiles& host) { hostInUse = &host; }

}  // namespace ostrel

// Looking a file up: medium, host name, and the host's open or create.
#include <cerrno>

#include "files/file_names.h"
#include "files/file_system.h"
#include "platform/system_host_files.h"

namespace ostrel {
namespace {

using platform::Access;
using platform::FileHandle;
using platform::HostFiles;

platform::SystemHostFiles systemHost;
HostFiles* hostInUse = &systemHost;

struct Opened {
  FileHandle handle = platform::kNoHandle;
  std::string name;
  bool created = false;
  bool foundRefused = false;  // there, but the host refused to open it
};

bool Missing(const std::optional<Error>& failure) { return failure && failure->code == ENOENT; }

// Opens an existing file: an input for reading only, an output for writing
// only. On a FIFO the program so holds only its own end, and the open waits
// for the other one, as any reader or writer of a FIFO does.
std::optional<Error> OpenExisting(HostFiles& host, const std::string& name, bool createIfMissing,
                                  Opened& opened) {
  opened.name = name;
  const Access access = createIfMissing ? Access::kWriteOnly : Access::kReadOnly;
  Result<FileHandle> handle = host.Open(name, access);
  if (!handle) return std::move(handle.error());
  opened.handle = *handle;
  return std::nullopt;
}

// IN.OBJ finds in.obj when that is the only name in its directory that
// matches with case ignored, as on the systems these names come from.
std::optional<Error> OpenIgnoringCase(HostFiles& host, const std::string& name,
                                      bool createIfMissing, Opened& opened) {
  const Result<std::vector<std::string>> names = host.ListDirectory(DirectoryOf(name));
  if (!names) return platform::HostFailure(ENOENT);
  const auto match = MatchIgnoringCase(*names, LeafOf(name));
  if (!match || *match == LeafOf(name)) return platform::HostFailure(ENOENT);
  const std::size_t leafAt = name.size() - LeafOf(name).size();
  return OpenExisting(host, name.substr(0, leafAt) + *match, createIfMissing, opened);
}

std::optional<Error> OpenHostFile(HostFiles& host, const std::string& name, bool createIfMissing,
                                  Opened& opened) {
  std::optional<Error> failure = OpenExisting(host, name, createIfMissing, opened);
  if (Missing(failure) && !host.IgnoresCase()) {
    failure = OpenIgnoringCase(host, name, createIfMissing, opened);
  }
  opened.foundRefused = failure && !Missing(failure);
  if (Missing(failure) && createIfMissing) {
    opened = Opened{};
    opened.name = name;
    Result<FileHandle> created = host.Create(name);
    opened.created = static_cast<bool>(created);
    if (created) {
      opened.handle = *created;
      failure.reset();
    } else if (created.error().code == EEXIST) {
      // Someone else's file appeared meanwhile: open it as found.
      failure = OpenExisting(host, name, createIfMissing, opened);
    } else {
      failure = std::move(created.error());
    }
  }
  return failure;
}

}  // namespace

platform::FileKind FileKindOf(std::string_view name, NameSource source) {
  std::string hostName;
  if (!ResolveMedium(name) || HostNameOf(name, hostName, source) != resOk) {
    return platform::FileKind::kUnknown;
  }
  return HostFilesInUse().KindOf(hostName);
}

void FileLookup(FileRec& f, std::string_view name, bool createIfMissing, NameSource source) {
  if (f.isOpen) FileClose(f);
  // Refused before the host is asked: nothing more to say than that.
  f.failure = Error{};
  f.foundRefused = false;
  f.nameTooLong = false;
  std::string hostName;
  if (!ResolveMedium(name)) return;
  if (HostNameOf(name, hostName, source) != resOk) {
    // Too long for a typed name: said as the system would say it.
    if (HostNameAsTyped(name, source).size() > kMaxHostNameLength) {
      f.failure = platform::HostFailure(ENAMETOOLONG);
      f.nameTooLong = true;
      f.hostName = HostNameAsTyped(name, source);
    }
    return;
  }

  HostFiles& host = HostFilesInUse();
  Opened opened;
  if (std::optional<Error> failure = OpenHostFile(host, hostName, createIfMissing, opened)) {
    f.failure = std::move(failure);
    f.foundRefused = opened.foundRefused;
    f.hostName = std::move(hostName);
    return;
  }
  f.failure.reset();
  f.newFlag = opened.created;
  f.hostName = std::move(opened.name);
  f.isOpen = true;
  f.writing = false;
  f.host = &host;
  f.handle = opened.handle;
  f.written = 0;
}

platform::HostFiles& HostFilesInUse() { return *hostInUse; }

void UseHostFiles(platform::HostFiles& host) { hostInUse = &host; }

}  // namespace ostrel

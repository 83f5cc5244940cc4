// Looking a file up: medium, host name, and the host's open or create.
#include <cerrno>

#include "files/file_names.h"
#include "files/file_system.h"
#include "files/host_failures.h"
#include "files/open_files.h"

namespace ostrel {
namespace {

using platform::Access;
using platform::FileHandle;
using platform::HostFiles;

struct Opened {
  FileHandle handle = platform::kNoHandle;
  std::string name;
  bool created = false;
  bool readOnly = false;
  bool foundRefused = false;  // there, but the host refused to open it
};

// Opens an existing file: an input for reading only, an output for writing
// only. On a FIFO the program so holds only its own end, and the open waits
// for the other one, as any reader or writer of a FIFO does.
int OpenExisting(HostFiles& host, const std::string& name, bool createIfMissing, Opened& opened) {
  opened.name = name;
  const Access access = createIfMissing ? Access::kWriteOnly : Access::kReadOnly;
  opened.readOnly = access == Access::kReadOnly;
  return host.Open(name, access, opened.handle);
}

// IN.OBJ finds in.obj when that is the only name in its directory that
// matches with case ignored, as on the systems these names come from.
int OpenIgnoringCase(HostFiles& host, const std::string& name, bool createIfMissing,
                     Opened& opened) {
  std::vector<std::string> names;
  if (host.ListDirectory(DirectoryOf(name), names) != 0) return ENOENT;
  const auto match = MatchIgnoringCase(names, LeafOf(name));
  if (!match || *match == LeafOf(name)) return ENOENT;
  const std::size_t leafAt = name.size() - LeafOf(name).size();
  return OpenExisting(host, name.substr(0, leafAt) + *match, createIfMissing, opened);
}

int OpenHostFile(HostFiles& host, const std::string& name, bool createIfMissing, Opened& opened) {
  int error = OpenExisting(host, name, createIfMissing, opened);
  if (error == ENOENT && !host.IgnoresCase()) error = OpenIgnoringCase(host, name, createIfMissing, opened);
  opened.foundRefused = error != 0 && error != ENOENT;
  if (error == ENOENT && createIfMissing) {
    opened = Opened{};
    opened.name = name;
    error = host.Create(name, opened.handle);
    opened.created = error == 0;
    // Someone else's file appeared meanwhile: open it as found.
    if (error == EEXIST) error = OpenExisting(host, name, createIfMissing, opened);
  }
  return error;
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
  // A record still open gives its file up first, so its place among the 15 is not lost.
  if (f.isOpen) FileClose(f);
  f.hostError = 0;
  f.foundRefused = false;
  f.nameTooLong = false;
  std::string hostName;
  if (!ResolveMedium(name)) {
    f.result = resBadMedium;
    return;
  }
  if (!HasFreePlace()) {
    f.result = resTooManyFiles;
    return;
  }
  if ((f.result = HostNameOf(name, hostName, source)) != resOk) {
    // Too long for a typed name: said as the system would say it.
    if (HostNameAsTyped(name, source).size() > kMaxHostNameLength) {
      f.hostError = ENAMETOOLONG;
      f.nameTooLong = true;
      f.hostName = HostNameAsTyped(name, source);
    }
    return;
  }

  HostFiles& host = HostFilesInUse();
  Opened opened;
  if (const int error = OpenHostFile(host, hostName, createIfMissing, opened)) {
    f.result = OpenFailure(error);
    f.hostError = error;
    f.foundRefused = opened.foundRefused;
    f.hostName = std::move(hostName);
    return;
  }
  f.result = resOk;
  f.eof = false;
  f.newFlag = opened.created;
  f.hostName = std::move(opened.name);
  f.isOpen = true;
  f.mode = FileMode::kNeutral;
  f.errorState = false;
  f.readOnly = opened.readOnly;
  f.host = &host;
  f.handle = opened.handle;
  f.written = 0;
  Register(f);
}

}  // namespace ostrel

// The host's files, as the disk text files need them. Every call answers
// its value, or the failure (HostFailure). A call that waits (an open, read or write of
// a FIFO, a pipe or a device) gives up with EINTR once a signal that ends
// the run has come (see signals.h); other interruptions are retried
// underneath and never come back. The POSIX implementation and the Windows
// one (host_files_windows.h) are the only code that calls the operating
// system for files; tests put an in-memory one in its place.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/error.h"
#include "platform/mapped_input.h"
#include "platform/preallocation.h"

namespace ostrel::platform {

using FileHandle = int;
inline constexpr FileHandle kNoHandle = -1;

// A file that is only read or only written is opened for just that, so that
// the program never holds the other end of a FIFO itself.
enum class Access { kReadWrite, kReadOnly, kWriteOnly };

// What a name stands for before it is opened.
enum class FileKind { kUnknown, kMissing, kRegular, kOther };

// Which file on the disk an open handle reaches, whatever name or link it
// was opened by: the device and inode, or the volume and file ID.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The failure of a host call: the errno value in `code`, and the system's
// text for it as the message, made here once for every call.
Error HostFailure(int error);

// What a call that gives nothing back answers: nothing, or its failure.
inline std::optional<Error> HostOutcome(int error) {
  if (error == 0) return std::nullopt;
  return HostFailure(error);
}

class HostFiles {
 public:
  virtual ~HostFiles() = default;

  // What the name stands for: a FIFO or a device (kOther) may do something
  // at its open alone, such as end its reader's wait. kUnknown where the
  // host does not tell.
  virtual FileKind KindOf(const std::string&) { return FileKind::kUnknown; }

  // Opens an existing file at its first byte. A directory is refused (EISDIR).
  // A FIFO waits for its other end, as any program's open of it does.
  virtual Result<FileHandle> Open(const std::string& name, Access access) = 0;
  // Creates an empty file, open for reading and writing; EEXIST when one is there.
  virtual Result<FileHandle> Create(const std::string& name) = 0;
  // Up to `size` bytes from the current position, and how many came; fewer
  // only at the end of the file.
  virtual Result<std::size_t> Read(FileHandle handle, char* buffer, std::size_t size) = 0;
  // Maps the first `size` bytes of the regular file open on the handle
  // into `mapped`; why not (a pipe, a device, a host that maps nothing):
  // its bytes are then read.
  virtual std::optional<Error> MapForReading(FileHandle, std::uint64_t, MappedInput&) {
    return HostFailure(ENODEV);
  }
  // All `size` bytes at the current position. A write that makes no
  // progress is ENOSPC.
  virtual std::optional<Error> Write(FileHandle handle, const char* bytes, std::size_t size) = 0;
  virtual Result<std::uint64_t> Size(FileHandle handle) = 0;
  virtual std::optional<Error> Truncate(FileHandle handle, std::uint64_t length) = 0;
  // The handle is released even when the host reports a failure.
  virtual std::optional<Error> Close(FileHandle handle) = 0;
  // The names in a directory, without "." and "..".
  virtual Result<std::vector<std::string>> ListDirectory(const std::string& path) = 0;
  // The identity of the regular file the handle is open on. A FIFO, a
  // device or a pipe has none (EINVAL): its bytes are not kept, so writing
  // it loses nothing it held, and it is written in place.
  virtual Result<FileIdentity> Identify(FileHandle handle) = 0;
  // Gives the file `from` the name `to`, in place of the file that had it,
  // in one step: a reader finds the one or the other, never neither.
  virtual std::optional<Error> Rename(const std::string& from, const std::string& to) = 0;
  virtual std::optional<Error> Remove(const std::string& name) = 0;
  // The name of the file that `name` reaches once its symbolic links are
  // followed: what a new file must take the place of. `name` itself where
  // the host has no links.
  virtual Result<std::string> FollowLinks(const std::string& name) { return name; }
  // Gives the file open on `to` the permission bits of the one open on
  // `from`, where the host has them.
  virtual std::optional<Error> CopyPermissions(FileHandle /*from*/, FileHandle /*to*/) {
    return std::nullopt;
  }
  // Whether the system itself finds a name whatever the case it is typed in,
  // so that looking through the directory for it is not needed.
  virtual bool IgnoresCase() const { return false; }
};

// The POSIX system's calls for files: the only code that makes them. A
// regular file that grows large is preallocated ahead of its writes
// (preallocation.h); what the writes did not fill is given back at the
// close, so that the file takes the blocks of its bytes, as ever.
class PosixHostFiles final : public HostFiles {
 public:
  FileKind KindOf(const std::string& name) override;
  Result<FileHandle> Open(const std::string& name, Access access) override;
  Result<FileHandle> Create(const std::string& name) override;
  Result<std::size_t> Read(FileHandle handle, char* buffer, std::size_t size) override;
  std::optional<Error> MapForReading(FileHandle handle, std::uint64_t size,
                                     MappedInput& mapped) override;
  std::optional<Error> Write(FileHandle handle, const char* bytes, std::size_t size) override;
  Result<std::uint64_t> Size(FileHandle handle) override;
  std::optional<Error> Truncate(FileHandle handle, std::uint64_t length) override;
  std::optional<Error> Close(FileHandle handle) override;
  Result<std::vector<std::string>> ListDirectory(const std::string& path) override;
  Result<FileIdentity> Identify(FileHandle handle) override;
  std::optional<Error> Rename(const std::string& from, const std::string& to) override;
  std::optional<Error> Remove(const std::string& name) override;
  Result<std::string> FollowLinks(const std::string& name) override;
  std::optional<Error> CopyPermissions(FileHandle from, FileHandle to) override;

 private:
  // What the host keeps for a handle from its first write or map on.
  struct HandleState {
    bool regular = false;
    Preallocation preallocation;
  };
  // The handle's state, set up at its first write or map.
  HandleState& StateOf(FileHandle handle);

  std::map<FileHandle, HandleState> handles_;
  // The state asked for last: a file takes many calls in a row, one a block.
  FileHandle lastHandle_ = kNoHandle;
  HandleState* lastState_ = nullptr;
};

// Why an open was refused, for the user: the failure's message, but in the
// user's words where the host has its own reasons (a device name, a file
// that another program holds on Windows).
std::string RefusalText(const Error& refusal);

}  // namespace ostrel::platform

// The host's files, as the disk text files need them. Every call answers 0
// or the errno of the failure. A call that waits (an open, read or write of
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
#include <string>
#include <vector>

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

class HostFiles {
 public:
  virtual ~HostFiles() = default;

  // What the name stands for: a FIFO or a device (kOther) may do something
  // at its open alone, such as end its reader's wait. kUnknown where the
  // host does not tell.
  virtual FileKind KindOf(const std::string&) { return FileKind::kUnknown; }

  // Opens an existing file at its first byte. A directory is refused (EISDIR).
  // A FIFO waits for its other end, as any program's open of it does.
  virtual int Open(const std::string& name, Access access, FileHandle& handle) = 0;
  // Creates an empty file, open for reading and writing; EEXIST when one is there.
  virtual int Create(const std::string& name, FileHandle& handle) = 0;
  // Up to `size` bytes from the current position; fewer only at the end of the file.
  virtual int Read(FileHandle handle, char* buffer, std::size_t size, std::size_t& got) = 0;
  // Maps the first `size` bytes of the regular file open on the handle
  // into `mapped`; the errno of why not (a pipe, a device, a host that
  // maps nothing): its bytes are then read.
  virtual int MapForReading(FileHandle, std::uint64_t, MappedInput&) { return ENODEV; }
  // All `size` bytes at the current position; `put` tells how many reached the
  // file, also when it fails. A write that makes no progress is ENOSPC.
  virtual int Write(FileHandle handle, const char* bytes, std::size_t size, std::size_t& put) = 0;
  virtual int Size(FileHandle handle, std::uint64_t& size) = 0;
  virtual int Truncate(FileHandle handle, std::uint64_t length) = 0;
  // The handle is released even when the host reports a failure.
  virtual int Close(FileHandle handle) = 0;
  // The names in a directory, without "." and "..".
  virtual int ListDirectory(const std::string& path, std::vector<std::string>& names) = 0;
  // The identity of the regular file the handle is open on. A FIFO, a
  // device or a pipe has none (EINVAL): its bytes are not kept, so writing
  // it loses nothing it held, and it is written in place.
  virtual int Identify(FileHandle handle, FileIdentity& identity) = 0;
  // Gives the file `from` the name `to`, in place of the file that had it,
  // in one step: a reader finds the one or the other, never neither.
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  virtual int Remove(const std::string& name) = 0;
  // The name of the file that `name` reaches once its symbolic links are
  // followed: what a new file must take the place of. `name` itself where
  // the host has no links.
  virtual int FollowLinks(const std::string& name, std::string& target) {
    target = name;
    return 0;
  }
  // Gives the file open on `to` the permission bits of the one open on
  // `from`, where the host has them.
  virtual int CopyPermissions(FileHandle /*from*/, FileHandle /*to*/) { return 0; }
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
  int Open(const std::string& name, Access access, FileHandle& handle) override;
  int Create(const std::string& name, FileHandle& handle) override;
  int Read(FileHandle handle, char* buffer, std::size_t size, std::size_t& got) override;
  int MapForReading(FileHandle handle, std::uint64_t size, MappedInput& mapped) override;
  int Write(FileHandle handle, const char* bytes, std::size_t size, std::size_t& put) override;
  int Size(FileHandle handle, std::uint64_t& size) override;
  int Truncate(FileHandle handle, std::uint64_t length) override;
  int Close(FileHandle handle) override;
  int ListDirectory(const std::string& path, std::vector<std::string>& names) override;
  int Identify(FileHandle handle, FileIdentity& identity) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Remove(const std::string& name) override;
  int FollowLinks(const std::string& name, std::string& target) override;
  int CopyPermissions(FileHandle from, FileHandle to) override;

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

// The system's text for an errno value ("No space left on device").
std::string ErrorText(int error);

// Why an open was refused, for the user: ErrorText, but in the user's
// words where the host has its own reasons (a device name, a file that
// another program holds on Windows).
std::string RefusalText(int error);

}  // namespace ostrel::platform

// The host's files, the only code that calls the system for them (tests put one in
// memory in its place): each call answers a value or an Error. A wait on a FIFO, a pipe
// or a device gives up with EINTR once a signal ends the run; other interruptions retry.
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

namespace ostrel::platform {

using FileHandle = int;

// A file that is only read or only written is opened for just that, so that
// the program never holds the other end of a FIFO itself.
enum class Access { kReadWrite, kReadOnly, kWriteOnly };

// Which file on the disk a handle reaches, whatever name or link opened it.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The errno value in `code`, the system's text for it as the message.
Error HostFailure(int error);

inline std::optional<Error> HostOutcome(int error) {
  if (error == 0) return std::nullopt;
  return HostFailure(error);
}

class HostFiles {
 public:
  virtual ~HostFiles() = default;

  // An existing file that is not a regular one: a FIFO's or a device's open may act on it.
  virtual bool IsSpecial(const std::string&) { return false; }

  // An existing file, at its first byte; a directory is EISDIR.
  virtual Result<FileHandle> Open(const std::string& name, Access access) = 0;
  // A new empty file, for reading and writing; EEXIST when one is there.
  virtual Result<FileHandle> Create(const std::string& name) = 0;
  // Fewer than `size` bytes only at the end of the file.
  virtual Result<std::size_t> Read(FileHandle handle, char* buffer, std::size_t size) = 0;
  // Why not (a pipe, a device, a host that maps nothing): the bytes are read.
  virtual std::optional<Error> MapForReading(FileHandle, std::uint64_t, MappedInput&) {
    return HostFailure(ENODEV);
  }
  // All `size` bytes; a write that makes no progress is ENOSPC.
  virtual std::optional<Error> Write(FileHandle handle, const char* bytes, std::size_t size) = 0;
  virtual Result<std::uint64_t> Size(FileHandle handle) = 0;
  // Before the first write or the close: the position may move to `length`.
  virtual std::optional<Error> Truncate(FileHandle handle, std::uint64_t length) = 0;
  // The handle is released even when the host reports a failure.
  virtual std::optional<Error> Close(FileHandle handle) = 0;
  // Without "." and ".."; none where the system finds a name in any case itself.
  virtual Result<std::vector<std::string>> ListDirectory(const std::string& /*path*/) {
    return HostFailure(ENOSYS);
  }
  // A FIFO, a device or a pipe has none (EINVAL): it keeps no bytes that
  // writing it could lose, so it is written in place.
  virtual Result<FileIdentity> Identify(FileHandle handle) = 0;
  // In one step: a reader finds the old file or the new one, never neither.
  virtual std::optional<Error> Rename(const std::string& from, const std::string& to) = 0;
  virtual std::optional<Error> Remove(const std::string& name) = 0;
  // What a new file must take the place of: `name` with its links followed.
  virtual Result<std::string> FollowLinks(const std::string& name) { return name; }
  virtual std::optional<Error> CopyPermissions(FileHandle /*from*/, FileHandle /*to*/) {
    return std::nullopt;
  }
};

#ifdef _WIN32
// Windows takes \ and / as separators, and drive letters: names go as typed.
inline constexpr bool kBackslashIsASeparator = true;

inline constexpr int kWindowsErrorBase = 0x10000;

// The errno value for a system error code, or kWindowsErrorBase plus it.
int ErrorFromSystem(unsigned long code);

// CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9, CONIN$ or CONOUT$ as the
// last part of `name`, with any extension: the device, not a file.
bool IsDeviceName(const std::wstring& name);

// Names are UTF-8 inside the program and UTF-16 for the system's "W" calls,
// so that no code page turns a character into a look-alike.
std::wstring WideName(const std::string& name);
std::string NarrowName(const std::wstring& name);
#else
// Drive-style names mean a separator by a backslash (DK:\DIR\FOO.OBJ): on POSIX, /.
inline constexpr bool kBackslashIsASeparator = false;

struct PreallocatedRange {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;  // 0: nothing to preallocate
};

// Before a write of `size` bytes at `position` into a file preallocated up
// to `preallocatedEnd`: nothing while the file stays small or the bytes fit.
PreallocatedRange PreallocationBefore(std::uint64_t preallocatedEnd, std::uint64_t position,
                                      std::size_t size);
#endif

// The system's calls. On POSIX a regular file is preallocated ahead of its
// writes, and the close gives back what they did not fill. On Windows a
// handle is the HANDLE itself, which Windows keeps within 32 bits.
class SystemHostFiles final : public HostFiles {
 public:
  Result<FileHandle> Open(const std::string& name, Access access) override;
  Result<FileHandle> Create(const std::string& name) override;
  Result<std::size_t> Read(FileHandle handle, char* buffer, std::size_t size) override;
  std::optional<Error> MapForReading(FileHandle handle, std::uint64_t size,
                                     MappedInput& mapped) override;
  std::optional<Error> Write(FileHandle handle, const char* bytes, std::size_t size) override;
  Result<std::uint64_t> Size(FileHandle handle) override;
  std::optional<Error> Truncate(FileHandle handle, std::uint64_t length) override;
  std::optional<Error> Close(FileHandle handle) override;
  Result<FileIdentity> Identify(FileHandle handle) override;
  std::optional<Error> Rename(const std::string& from, const std::string& to) override;
  std::optional<Error> Remove(const std::string& name) override;
#ifndef _WIN32
  Result<std::vector<std::string>> ListDirectory(const std::string& path) override;
  bool IsSpecial(const std::string& name) override;
  Result<std::string> FollowLinks(const std::string& name) override;
  std::optional<Error> CopyPermissions(FileHandle from, FileHandle to) override;

 private:
  // Once the system refused, the end is the largest there is: it is not
  // asked again, and the close gives back what the refusal may have taken.
  // The position is kept, not asked for at each write; -1 for a file that
  // is not a regular one, which is not preallocated.
  struct Written {
    std::int64_t position = -1;
    std::uint64_t preallocatedEnd = 0;
  };
  std::map<FileHandle, Written> written_;
#endif
};

// Why an open was refused, in the user's words where the host has its own
// reasons (on Windows a device name, a file that another program holds).
std::string RefusalText(const Error& refusal);

}  // namespace ostrel::platform

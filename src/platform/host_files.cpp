#include "platform/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/signals.h"

namespace ostrel::platform {
namespace {

// How long a wait on a FIFO, a pipe or a device lasts before the pending
// signal is looked at again. The main thread's waits are cut short by the
// signal itself; a helper thread, which keeps the signals from itself,
// notices within this time.
constexpr int kWaitSliceMs = 50;

// An interrupted call is made again, unless a signal came that ends the run.
bool RetryAfter(int error) { return error == EINTR && PendingSignal() == 0; }

int OpenRetrying(const std::string& name, int flags, FileHandle& handle) {
  int fd;
  do {
    fd = ::open(name.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && RetryAfter(errno));
  if (fd < 0) return errno;
  // With standard output (or input, or error) closed, a file would take its
  // descriptor, and the dialogue would be written into the file.
  if (fd <= STDERR_FILENO) {
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int error = errno;
    ::close(fd);
    if (moved < 0) return error;
    fd = moved;
  }
  handle = fd;
  return 0;
}

}  // namespace

FileKind PosixHostFiles::KindOf(const std::string& name) {
  struct stat info {};
  if (::stat(name.c_str(), &info) != 0) return errno == ENOENT ? FileKind::kMissing : FileKind::kUnknown;
  return S_ISREG(info.st_mode) ? FileKind::kRegular : FileKind::kOther;
}

int PosixHostFiles::Open(const std::string& name, Access access, FileHandle& handle) {
  FileHandle fd = kNoHandle;
  const int flags = access == Access::kReadWrite  ? O_RDWR
                    : access == Access::kReadOnly ? O_RDONLY
                                                  : O_WRONLY;
  if (const int error = OpenRetrying(name, flags, fd)) return error;
  // A directory opens for reading only, and holds no text.
  struct stat info {};
  const bool known = ::fstat(fd, &info) == 0;
  if (known && S_ISDIR(info.st_mode)) {
    ::close(fd);
    return EISDIR;
  }
  // What is not a regular file may keep a read or write waiting for ever;
  // such waits go through poll, a slice at a time (see ReadFully).
  if (!known || !S_ISREG(info.st_mode)) {
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status | O_NONBLOCK);
  }
  handle = fd;
  return 0;
}

int PosixHostFiles::Create(const std::string& name, FileHandle& handle) {
  // Exclusive, so that a file that appeared meanwhile is not emptied.
  return OpenRetrying(name, O_RDWR | O_CREAT | O_EXCL, handle);
}

namespace {

// Waits until `handle` is ready for `events` or a slice has passed; 0, or
// EINTR once a signal that ends the run has come.
int AwaitReady(FileHandle handle, short events) {
  if (PendingSignal() != 0) return EINTR;
  pollfd ready{handle, events, 0};
  if (::poll(&ready, 1, kWaitSliceMs) < 0 && errno != EINTR) return errno;
  return PendingSignal() != 0 ? EINTR : 0;
}

// A short read is not yet the end on every kind of file; only 0 bytes is.
// A FIFO or a device without bytes for the moment is waited for.
int ReadFully(FileHandle handle, char* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  while (got < size) {
    const ssize_t n = ::read(handle, buffer + got, size - got);
    if (n < 0 && RetryAfter(errno)) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (const int error = AwaitReady(handle, POLLIN)) return error;
      continue;
    }
    if (n < 0) return errno;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return 0;
}

int WriteFully(FileHandle handle, const char* bytes, std::size_t size, std::size_t& put) {
  put = 0;
  while (put < size) {
    const ssize_t n = ::write(handle, bytes + put, size - put);
    if (n < 0 && RetryAfter(errno)) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (const int error = AwaitReady(handle, POLLOUT)) return error;
      continue;
    }
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    put += static_cast<std::size_t>(n);
  }
  return 0;
}

// Preallocates for the `size` bytes that go to the file from the handle's
// position, and for more after them, as `preallocation` decides. Only the
// writes that reach the file ask, not the close.
void Preallocate([[maybe_unused]] FileHandle handle,
                 [[maybe_unused]] Preallocation& preallocation,
                 [[maybe_unused]] std::size_t size) {
#if defined(__linux__)
  if (preallocation.Refused()) return;
  const off_t at = ::lseek(handle, 0, SEEK_CUR);
  if (at < 0) return;
  const PreallocatedRange range = preallocation.Before(static_cast<std::uint64_t>(at), size);
  if (range.length == 0) return;
  // The file's size stays that of its bytes; the blocks are past its end.
  if (::fallocate(handle, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(range.offset),
                  static_cast<off_t>(range.length)) != 0) {
    preallocation.Refuse();
    return;
  }
  preallocation.Granted(range);
#endif
}

}  // namespace

PosixHostFiles::HandleState& PosixHostFiles::StateOf(FileHandle handle) {
  if (handle == lastHandle_ && lastState_ != nullptr) return *lastState_;
  const auto [found, added] = handles_.try_emplace(handle);
  HandleState& state = found->second;
  if (added) {
    struct stat info {};
    state.regular = ::fstat(handle, &info) == 0 && S_ISREG(info.st_mode);
  }
  lastHandle_ = handle;
  lastState_ = &state;
  return state;
}

int PosixHostFiles::Read(FileHandle handle, char* buffer, std::size_t size, std::size_t& got) {
  return ReadFully(handle, buffer, size, got);
}

int PosixHostFiles::Write(FileHandle handle, const char* bytes, std::size_t size,
                          std::size_t& put) {
  HandleState& state = StateOf(handle);
  if (state.regular) Preallocate(handle, state.preallocation, size);
  return WriteFully(handle, bytes, size, put);
}

int PosixHostFiles::MapForReading(FileHandle handle, std::uint64_t size, MappedInput& mapped) {
  // A file of the system's own, such as one in /proc, tells no size: it
  // is read.
  if (!StateOf(handle).regular || size == 0) return ENODEV;
  return mapped.Map(handle, size);
}

int PosixHostFiles::Size(FileHandle handle, std::uint64_t& size) {
  struct stat info {};
  if (::fstat(handle, &info) != 0) return errno;
  size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  return 0;
}

int PosixHostFiles::Truncate(FileHandle handle, std::uint64_t length) {
  int rc;
  do {
    rc = ::ftruncate(handle, static_cast<off_t>(length));
  } while (rc < 0 && RetryAfter(errno));
  return rc < 0 ? errno : 0;
}

int PosixHostFiles::Close(FileHandle handle) {
  const auto found = handles_.find(handle);
  if (found != handles_.end() && found->second.preallocation.MayHoldBlocksPastEnd()) {
    // The blocks preallocated past the last byte are given back. The bytes
    // are all in the file by now, so a failure here loses none of them.
    struct stat info {};
    if (::fstat(handle, &info) == 0) {
      const int trimmed = ::ftruncate(handle, info.st_size);
      static_cast<void>(trimmed);
    }
  }
  handles_.erase(handle);
  if (handle == lastHandle_) lastState_ = nullptr;
  // On EINTR the descriptor is gone all the same; closing again could hit
  // another file's.
  return ::close(handle) != 0 && errno != EINTR ? errno : 0;
}

int PosixHostFiles::ListDirectory(const std::string& path, std::vector<std::string>& names) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return errno;
  names.clear();
  int error = 0;
  // Out of memory for the names, the directory is given back all the same.
  try {
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
      errno = 0;
    }
    error = errno;
  } catch (const std::bad_alloc&) {
    error = ENOMEM;
  }
  ::closedir(dir);
  return error;
}

int PosixHostFiles::Identify(FileHandle handle, FileIdentity& identity) {
  struct stat info {};
  if (::fstat(handle, &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return EINVAL;
  identity.volume = static_cast<std::uint64_t>(info.st_dev);
  identity.file = static_cast<std::uint64_t>(info.st_ino);
  return 0;
}

int PosixHostFiles::Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int PosixHostFiles::Remove(const std::string& name) {
  return ::unlink(name.c_str()) == 0 ? 0 : errno;
}

int PosixHostFiles::FollowLinks(const std::string& name, std::string& target) {
  struct stat info {};
  if (::lstat(name.c_str(), &info) != 0) return errno;
  if (!S_ISLNK(info.st_mode)) {
    target = name;
    return 0;
  }
  char* const resolved = ::realpath(name.c_str(), nullptr);
  if (resolved == nullptr) return errno;
  target = resolved;
  std::free(resolved);
  return 0;
}

int PosixHostFiles::CopyPermissions(FileHandle from, FileHandle to) {
  struct stat info {};
  if (::fstat(from, &info) != 0) return errno;
  return ::fchmod(to, info.st_mode & 07777) == 0 ? 0 : errno;
}

std::string ErrorText(int error) { return std::strerror(error); }

std::string RefusalText(int error) { return ErrorText(error); }

}  // namespace ostrel::platform

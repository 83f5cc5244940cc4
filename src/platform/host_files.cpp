#include "platform/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/signals.h"

namespace ostrel::platform {
namespace {

// How long a wait on a FIFO, a pipe or a device lasts before the pending
// signal is looked at again, by a helper thread that keeps signals off.
constexpr int kWaitSliceMs = 50;

// From 1 MiB on, a file is preallocated for as much again as it holds, up
// to 64 MiB: the file system finds the blocks for many writes in one call,
// and a 50 MB output was written in a tenth less time.
constexpr std::uint64_t kLeastFileToPreallocate = std::uint64_t{1} << 20;
constexpr std::uint64_t kMostPreallocatedAhead = std::uint64_t{64} << 20;

// An interrupted call is made again, unless a signal came that ends the run.
bool RetryAfter(int error) { return error == EINTR && PendingSignal() == 0; }

Result<FileHandle> OpenRetrying(const std::string& name, int flags) {
  int fd;
  do {
    fd = ::open(name.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && RetryAfter(errno));
  if (fd < 0) return HostFailure(errno);
  // With standard output closed, a file would take its descriptor, and get the dialogue.
  if (fd <= STDERR_FILENO) {
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int error = errno;
    ::close(fd);
    if (moved < 0) return HostFailure(error);
    fd = moved;
  }
  return fd;
}

// 0 once ready or a slice has passed, EINTR once a signal ends the run.
int AwaitReady(FileHandle handle, short events) {
  if (PendingSignal() != 0) return EINTR;
  pollfd ready{handle, events, 0};
  if (::poll(&ready, 1, kWaitSliceMs) < 0 && errno != EINTR) return errno;
  return PendingSignal() != 0 ? EINTR : 0;
}

// All `size` bytes, or for a read those up to the end: a short transfer
// is not yet the end on every kind of file, only 0 bytes is. A FIFO or a
// device that is not ready is waited for.
Result<std::size_t> Transfer(FileHandle handle, char* bytes, std::size_t size, bool reading) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = reading ? ::read(handle, bytes + done, size - done)
                              : ::write(handle, bytes + done, size - done);
    if (n < 0 && RetryAfter(errno)) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const int error = AwaitReady(handle, reading ? POLLIN : POLLOUT);
      if (error != 0) return HostFailure(error);
      continue;
    }
    if (n < 0) return HostFailure(errno);
    if (n == 0 && !reading) return HostFailure(ENOSPC);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

bool IsRegular(FileHandle handle) {
  struct stat info {};
  return ::fstat(handle, &info) == 0 && S_ISREG(info.st_mode);
}

bool Preallocate([[maybe_unused]] FileHandle handle,
                 [[maybe_unused]] const PreallocatedRange& range) {
#if defined(__linux__)
  return ::fallocate(handle, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(range.offset),
                     static_cast<off_t>(range.length)) == 0;
#else
  return false;
#endif
}

}  // namespace

PreallocatedRange PreallocationBefore(std::uint64_t preallocatedEnd, std::uint64_t position,
                                      std::size_t size) {
  const std::uint64_t end = position + size;
  if (end <= preallocatedEnd || end < kLeastFileToPreallocate) return {};
  return {position, size + std::min(end, kMostPreallocatedAhead)};
}

bool SystemHostFiles::IsSpecial(const std::string& name) {
  struct stat info {};
  return ::stat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

Result<FileHandle> SystemHostFiles::Open(const std::string& name, Access access) {
  const int flags = access == Access::kReadWrite  ? O_RDWR
                    : access == Access::kReadOnly ? O_RDONLY
                                                  : O_WRONLY;
  const Result<FileHandle> opened = OpenRetrying(name, flags);
  if (!opened) return opened;
  const FileHandle fd = *opened;
  // A directory opens for reading only, and holds no text.
  struct stat info {};
  const bool known = ::fstat(fd, &info) == 0;
  if (known && S_ISDIR(info.st_mode)) {
    ::close(fd);
    return HostFailure(EISDIR);
  }
  // What is not a regular file may keep a read or write waiting for ever:
  // such waits go through poll, a slice at a time.
  if (!known || !S_ISREG(info.st_mode)) {
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status | O_NONBLOCK);
  }
  return fd;
}

Result<FileHandle> SystemHostFiles::Create(const std::string& name) {
  // Exclusive, so that a file that appeared meanwhile is not emptied.
  return OpenRetrying(name, O_RDWR | O_CREAT | O_EXCL);
}

Result<std::size_t> SystemHostFiles::Read(FileHandle handle, char* buffer, std::size_t size) {
  return Transfer(handle, buffer, size, true);
}

std::optional<Error> SystemHostFiles::Write(FileHandle handle, const char* bytes,
                                             std::size_t size) {
  const auto [found, added] = written_.try_emplace(handle);
  Written& file = found->second;
  if (added && IsRegular(handle)) file.position = ::lseek(handle, 0, SEEK_CUR);
  const PreallocatedRange range =
      file.position < 0 ? PreallocatedRange{}
                        : PreallocationBefore(file.preallocatedEnd,
                                              static_cast<std::uint64_t>(file.position), size);
  if (range.length > 0) {
    file.preallocatedEnd = Preallocate(handle, range) ? range.offset + range.length : UINT64_MAX;
  }
  Result<std::size_t> put = Transfer(handle, const_cast<char*>(bytes), size, false);
  if (!put) return put.error();
  if (file.position >= 0) file.position += static_cast<std::int64_t>(size);
  return std::nullopt;
}

std::optional<Error> SystemHostFiles::MapForReading(FileHandle handle, std::uint64_t size,
                                                   MappedInput& mapped) {
  // A file of /proc tells no size: it is read.
  if (size == 0 || !IsRegular(handle)) return HostFailure(ENODEV);
  return mapped.Map(handle, size);
}

Result<std::uint64_t> SystemHostFiles::Size(FileHandle handle) {
  struct stat info {};
  if (::fstat(handle, &info) != 0) return HostFailure(errno);
  return info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : std::uint64_t{0};
}

std::optional<Error> SystemHostFiles::Truncate(FileHandle handle, std::uint64_t length) {
  int rc;
  do {
    rc = ::ftruncate(handle, static_cast<off_t>(length));
  } while (rc < 0 && RetryAfter(errno));
  return HostOutcome(rc < 0 ? errno : 0);
}

std::optional<Error> SystemHostFiles::Close(FileHandle handle) {
  const auto found = written_.find(handle);
  if (found != written_.end() && found->second.preallocatedEnd > 0) {
    // The bytes are all in the file by now: a failure here loses none.
    struct stat info {};
    if (::fstat(handle, &info) == 0) {
      const int trimmed = ::ftruncate(handle, info.st_size);
      static_cast<void>(trimmed);
    }
  }
  written_.erase(handle);
  // On EINTR the descriptor is gone all the same; closing again could hit another file's.
  return HostOutcome(::close(handle) != 0 && errno != EINTR ? errno : 0);
}

Result<std::vector<std::string>> SystemHostFiles::ListDirectory(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return HostFailure(errno);
  std::vector<std::string> names;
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
  if (error != 0) return HostFailure(error);
  return names;
}

Result<FileIdentity> SystemHostFiles::Identify(FileHandle handle) {
  struct stat info {};
  if (::fstat(handle, &info) != 0) return HostFailure(errno);
  if (!S_ISREG(info.st_mode)) return HostFailure(EINVAL);
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

std::optional<Error> SystemHostFiles::Rename(const std::string& from, const std::string& to) {
  return HostOutcome(::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno);
}

std::optional<Error> SystemHostFiles::Remove(const std::string& name) {
  return HostOutcome(::unlink(name.c_str()) == 0 ? 0 : errno);
}

Result<std::string> SystemHostFiles::FollowLinks(const std::string& name) {
  struct stat info {};
  if (::lstat(name.c_str(), &info) != 0) return HostFailure(errno);
  if (!S_ISLNK(info.st_mode)) return name;
  char* const resolved = ::realpath(name.c_str(), nullptr);
  if (resolved == nullptr) return HostFailure(errno);
  std::string target = resolved;
  std::free(resolved);
  return target;
}

std::optional<Error> SystemHostFiles::CopyPermissions(FileHandle from, FileHandle to) {
  struct stat info {};
  if (::fstat(from, &info) != 0) return HostFailure(errno);
  return HostOutcome(::fchmod(to, info.st_mode & 07777) == 0 ? 0 : errno);
}

Error HostFailure(int error) { return {ErrorKind::kFailed, {}, 0, std::strerror(error), error}; }

std::string RefusalText(const Error& refusal) { return refusal.message; }

}  // namespace ostrel::platform

/*
 * Keeps one POSIX descriptor in fd_, from a successful open until Close or the destructor gives it
 * up. Reads, writes and truncation use it unchecked, so an open must have succeeded first. A
 * failed open, write, truncation or close returns its errno value and keeps it in lastError_; Read
 * returns -1 and leaves the reason there.
 */
#include "platform/host_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel::platform {

HostFile::~HostFile() {
  if (fd_ >= 0) ::close(fd_);
}

int HostFile::OpenForReading(const std::string& name) {
  do {
    fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) return lastError_ = errno;
  // A directory opens for reading but holds no text.
  struct stat info {};
  if (::fstat(fd_, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    return lastError_ = EISDIR;
  }
  return 0;
}

int HostFile::OpenForWriting(const std::string& name, bool& created) {
  // Exclusive creation first, so that `created` is exact.
  do {
    fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (fd_ < 0 && errno == EINTR);
  created = fd_ >= 0;
  // An existing file is opened without O_TRUNC, so its old bytes stay until overwritten or cut by
  // Truncate.
  if (fd_ < 0 && errno == EEXIST) {
    do {
      fd_ = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
  }
  return fd_ < 0 ? (lastError_ = errno) : 0;
}

ssize_t HostFile::Read(char* buffer, std::size_t size) {
  ssize_t got;
  do {
    got = ::read(fd_, buffer, size);
  } while (got < 0 && errno == EINTR);
  if (got < 0) lastError_ = errno;
  return got;
}

// A write may take fewer bytes than asked: if 4 of 10 go out, the next pass sends 6 from bytes +
// 4.
int HostFile::WriteAll(const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(fd_, bytes, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      return lastError_ = errno;
    }
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
  return 0;
}

int HostFile::Truncate(std::size_t length) {
  int rc;
  do {
    rc = ::ftruncate(fd_, static_cast<off_t>(length));
  } while (rc < 0 && errno == EINTR);
  return rc < 0 ? (lastError_ = errno) : 0;
}

int HostFile::Close() {
  if (fd_ < 0) return 0;
  // The descriptor is gone after close even when it reports EINTR.
  const int rc = ::close(fd_);
  // Cleared even on failure, so that the destructor cannot close a number since reused for another
  // file.
  fd_ = -1;
  return rc < 0 && errno != EINTR ? (lastError_ = errno) : 0;
}

// 0 also stands for no open file or a failed fstat, not only for an empty file.
std::size_t HostFile::Size() const {
  struct stat info {};
  if (fd_ < 0 || ::fstat(fd_, &info) != 0 || info.st_size < 0) return 0;
  return static_cast<std::size_t>(info.st_size);
}

std::string ErrorText(int error) { return std::strerror(error); }

void WriteStandardError(std::string_view text) {
  while (!text.empty()) {
    const ssize_t put = ::write(STDERR_FILENO, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(put));
  }
}

}  // namespace ostrel::platform

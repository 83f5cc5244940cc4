// Host files through POSIX calls. Errors come back as errno values.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace ostrel::platform {

class HostFile {
 public:
  HostFile() = default;
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;
  ~HostFile();

  // Each returns 0 or the errno of the failure.
  int OpenForReading(const std::string& name);
  // Opens the file for writing at its first byte, creating it when missing.
  int OpenForWriting(const std::string& name, bool& created);
  // Bytes read, 0 at the end of the file, -1 on failure (see LastError).
  ssize_t Read(char* buffer, std::size_t size);
  int WriteAll(const char* bytes, std::size_t size);
  int Truncate(std::size_t length);
  int Close();

  bool IsOpen() const { return fd_ >= 0; }
  // The size of the open file in bytes; 0 when it cannot be told.
  std::size_t Size() const;
  int LastError() const { return lastError_; }

 private:
  int fd_ = -1;
  int lastError_ = 0;
};

// The system's text for an errno value.
std::string ErrorText(int error);

// Diagnostics go to standard error, unbuffered.
void WriteStandardError(std::string_view text);

}  // namespace ostrel::platform

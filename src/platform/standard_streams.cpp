#include "platform/standard_streams.h"

#include <unistd.h>

#include <cerrno>

namespace ostrel::platform {
namespace {

// A write may take only part of the text, or be interrupted by a signal.
void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t put = ::write(fd, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(put));
  }
}

}  // namespace

void WriteStandardOutput(std::string_view text) { WriteAll(STDOUT_FILENO, text); }

void WriteStandardError(std::string_view text) { WriteAll(STDERR_FILENO, text); }

}  // namespace ostrel::platform

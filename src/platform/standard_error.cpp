/*
 * Sends text to standard error, dropping the rest on failure.
 */
#include "platform/standard_error.h"

#include <unistd.h>

#include <cerrno>

namespace ostrel::platform {

void WriteStandardError(std::string_view text) {
  while (!text.empty()) {
    const ssize_t put = ::write(STDERR_FILENO, text.data(), text.size());
    // Interrupted before any byte went out: the same text is retried.
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(put));
  }
}

}  // namespace ostrel::platform

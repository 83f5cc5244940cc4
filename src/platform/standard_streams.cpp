#include "platform/standard_streams.h"

#include <termios.h>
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

// On a terminal, the LF alone where the terminal adds the CR itself.
void WriteLines(int fd, std::string_view text) {
  termios settings{};
  if (text.find('\n') == std::string_view::npos || ::tcgetattr(fd, &settings) != 0) {
    return WriteAll(fd, text);
  }
  const bool addsCr = (settings.c_oflag & OPOST) != 0 && (settings.c_oflag & ONLCR) != 0;
  const std::string_view lineEnd = addsCr ? "\n" : "\r\n";
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    if (lf == std::string_view::npos) return WriteAll(fd, text);
    // The dialogue's CR before the LF is part of the line end.
    const std::size_t runEnd = lf > 0 && text[lf - 1] == '\r' ? lf - 1 : lf;
    WriteAll(fd, text.substr(0, runEnd));
    WriteAll(fd, lineEnd);
    text.remove_prefix(lf + 1);
  }
}

}  // namespace

void WriteStandardOutput(std::string_view text) { WriteLines(STDOUT_FILENO, text); }

void WriteStandardError(std::string_view text) { WriteLines(STDERR_FILENO, text); }

}  // namespace ostrel::platform

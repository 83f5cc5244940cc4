#include "platform/console_device.h"

#include <cerrno>
#include <unistd.h>

namespace ostrel::platform {

int StandardConsole::ReadKey() {
  unsigned char key = 0;
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, &key, 1);
    if (got == 1) return key;
    if (got < 0 && errno == EINTR) continue;
    return -1;
  }
}

void StandardConsole::Write(std::string_view chars) {
  while (!chars.empty()) {
    const ssize_t put = ::write(STDOUT_FILENO, chars.data(), chars.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    chars.remove_prefix(static_cast<std::size_t>(put));
  }
}

}  // namespace ostrel::platform

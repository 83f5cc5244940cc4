#include "platform/console_device.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/signals.h"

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

StandardConsole::StandardConsole() {
  isTerminal_ = ::isatty(STDIN_FILENO) == 1;
  termios settings{};
  if (!isTerminal_ || ::tcgetattr(STDIN_FILENO, &settings) != 0) return;
  saved_ = settings;

  // Keys one at a time, as typed: Enter as CR, Ctrl-S, Ctrl-Q, Ctrl-C and
  // Ctrl-V as keys, all eight bits, no echo (the dialogue echoes what it
  // accepts). The program's CR LF reaches the screen as it is.
  settings.c_iflag &=
      ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP | BRKINT | INPCK);
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  settings.c_cflag |= CS8;
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  if (!SetKeyMode(settings)) {
    saved_.reset();
    return;
  }
  keys_ = settings;
  // While no key is wanted, Ctrl-C is a signal again, which breaks a wait
  // for a file; Ctrl-\ and Ctrl-Z stay keys, and the screen is kept.
  settings.c_lflag |= ISIG | NOFLSH;
  settings.c_cc[VQUIT] = _POSIX_VDISABLE;
  settings.c_cc[VSUSP] = _POSIX_VDISABLE;
  paused_ = settings;
}

// TCSADRAIN: keys typed before the program started are kept.
bool StandardConsole::SetKeyMode(const Mode& mode) {
  return ::tcsetattr(STDIN_FILENO, TCSADRAIN, &mode) == 0;
}

void StandardConsole::Restore() {
  if (!saved_) return;
  SetKeyMode(*saved_);
  saved_.reset();
}

bool StandardConsole::ReadByte(unsigned char& byte) {
  ResumeKeys();
  ssize_t got;
  do {
    got = ::read(STDIN_FILENO, &byte, 1);
  } while (got < 0 && errno == EINTR && PendingSignal() == 0);
  return got == 1;  // not at the end of the file, a hangup (EIO) or a broken console
}

bool StandardConsole::ReadByteWithin(int milliseconds, unsigned char& byte) {
  if (!isTerminal_) return false;
  ResumeKeys();
  pollfd input{STDIN_FILENO, POLLIN, 0};
  if (::poll(&input, 1, milliseconds) != 1 || (input.revents & POLLIN) == 0) return false;
  return ::read(STDIN_FILENO, &byte, 1) == 1;
}

// A terminal's window belongs to its shell, never to the program.
void HoldWindowUntilAKey() {}

}  // namespace ostrel::platform

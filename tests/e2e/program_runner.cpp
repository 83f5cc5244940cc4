#include "e2e/program_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <utmp.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace ostrel::e2e {
namespace {

// No test run may hang the suite: a program still running after this is killed.
constexpr auto kDeadline = std::chrono::seconds(20);

[[noreturn]] void ExecProgram(const TempDir& dir, const std::vector<std::string>& args) {
  if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
  std::vector<char*> argv;
  std::string program = OSTREL_BINARY;
  argv.push_back(program.data());
  std::vector<std::string> copies(args);
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

// Reads the given descriptors until all are at their end, then reaps the child.
int Collect(pid_t child, std::vector<std::pair<int, std::string*>> sources, int& signal) {
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  while (!sources.empty()) {
    std::vector<pollfd> fds;
    for (auto& [fd, sink] : sources) fds.push_back({fd, POLLIN, 0});
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || ::poll(fds.data(), fds.size(), static_cast<int>(left.count())) == 0) {
      ::kill(child, SIGKILL);
      break;
    }
    for (std::size_t i = fds.size(); i-- > 0;) {
      if (fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sources[i].second->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        // A terminal's master reports EIO once the other side is closed.
        ::close(fds[i].fd);
        sources.erase(sources.begin() + static_cast<long>(i));
      }
    }
  }
  for (auto& [fd, sink] : sources) ::close(fd);
  int status = 0;
  ::waitpid(child, &status, 0);
  signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ProgramResult RunWithPipes(const TempDir& dir, const std::vector<std::string>& args,
                           const std::string& input) {
  int in[2], out[2], err[2];
  if (::pipe(in) || ::pipe(out) || ::pipe(err)) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    ExecProgram(dir, args);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // Small inputs fit the pipe; the program may exit before reading them all.
  ::signal(SIGPIPE, SIG_IGN);
  if (!input.empty()) {
    [[maybe_unused]] ssize_t ignored = ::write(in[1], input.data(), input.size());
  }
  ::close(in[1]);
  ProgramResult result;
  result.exitCode =
      Collect(child, {{out[0], &result.out}, {err[0], &result.err}}, result.signal);
  return result;
}

TerminalResult RunOnTerminal(const TempDir& dir, const std::vector<std::string>& args,
                             const std::string& keys) {
  return RunOnTerminal(dir, args, std::vector<TerminalStep>{{"", keys, 0}});
}

TerminalResult RunOnTerminal(const TempDir& dir, const std::vector<std::string>& args,
                             const std::vector<TerminalStep>& steps) {
  int master = -1;
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    throw std::runtime_error("openpty failed");
  }
  TerminalResult result;
  ::tcgetattr(slave, &result.before);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(master);
    if (::login_tty(slave) != 0) ::_exit(126);
    ExecProgram(dir, args);
  }
  ::close(slave);

  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  std::size_t step = 0;
  std::size_t searchFrom = 0;
  for (;;) {
    while (step < steps.size()) {
      const std::size_t seen = result.out.find(steps[step].waitFor, searchFrom);
      if (seen == std::string::npos) break;
      searchFrom = seen + steps[step].waitFor.size();
      if (!steps[step].keys.empty()) {
        [[maybe_unused]] ssize_t ignored =
            ::write(master, steps[step].keys.data(), steps[step].keys.size());
      }
      if (steps[step].signal != 0) ::kill(child, steps[step].signal);
      const bool hangUp = steps[step].hangUp;
      ++step;
      if (hangUp) {
        ::close(master);
        master = -1;
        break;
      }
    }
    if (master < 0) break;
    pollfd fd{master, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) == 0) {
      ::kill(child, SIGKILL);
      break;
    }
    char buffer[4096];
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got > 0) {
      result.out.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;  // EIO once the program and its terminal are gone
    }
  }
  int status = 0;
  // After a hangup the program is on its own; it must still end in time.
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) ::kill(child, SIGKILL);
    ::usleep(10000);
  }
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  if (master >= 0) {
    ::tcgetattr(master, &result.after);
    ::close(master);
  }
  return result;
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

}  // namespace ostrel::e2e

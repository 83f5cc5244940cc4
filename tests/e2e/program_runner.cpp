/*
 * Runs the built program, or another command, in a child process and gathers what it printed and
 * how it ended. Each run forks, points the child's standard descriptors at pipes, a
 * pseudo-terminal or /dev/null, and enters the test's directory before the exec; the parent closes
 * its copies of the child's ends, reads the output and reaps the child last. Meanwhile a list of
 * steps can answer the shown text with signals and, on a terminal, with keys or a hangup. An exit
 * code of -1 goes with death by a signal; the child itself gives 126 or 127 when it cannot get as
 * far as running the program.
 */
#include "e2e/program_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <utmp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace ostrel::e2e {
namespace {

// No test run may hang the suite: a program still running after this is killed.
constexpr auto kDeadline = std::chrono::seconds(20);

// Called in the child after the fork. It leaves by _exit, so the exit handlers and buffered output
// inherited from the test process are not run or flushed a second time. The directory is changed
// first, so a relative program path would be looked up from there.
[[noreturn]] void ExecProgram(const TempDir& dir, const std::vector<std::string>& args,
                              std::string program = OSTREL_BINARY) {
  if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
  std::vector<char*> argv;
  argv.push_back(program.data());
  // argv needs writable characters, and these copies must stay alive until the exec.
  std::vector<std::string> copies(args);
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

// How often a signal step's signal is sent again while the program runs.
constexpr int kSignalRepeatMs = 200;
// How often a step's other condition is looked at.
constexpr int kLookAgainMs = 5;

// Whether the process sleeps in a call: its state in /proc is S.
bool Asleep(pid_t child) {
  std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The name in parentheses may itself hold spaces or a ')', so the state is looked for after the
  // last one: in "42 (a) b) S 1" it is two characters further on. A process that is gone gives an
  // empty line and counts as not asleep.
  const std::size_t nameEnd = line.rfind(')');
  return nameEnd != std::string::npos && nameEnd + 2 < line.size() && line[nameEnd + 2] == 'S';
}

// Watches what a program shows for the steps' texts and sends their signals,
// again and again once sent, until the program has ended.
class StepRunner {
 public:
  StepRunner(pid_t child, const std::vector<TerminalStep>& steps) : child_(child), steps_(steps) {}

  // Looks at `shown` for the next steps; their keys go to `keysTo` when it is
  // open. Returns the step that hangs up, if one came: the caller closes.
  bool Advance(const std::string& shown, int keysTo) {
    // One piece of output can satisfy several steps, hence the loop. A step whose text has come
    // but whose other conditions do not hold yet changes nothing, so the next call finds the same
    // text again.
    while (step_ < steps_.size()) {
      const TerminalStep& step = steps_[step_];
      const std::size_t seen = shown.find(step.waitFor, searchFrom_);
      if (seen == std::string::npos) return false;
      if (step.alsoWaitFor && !step.alsoWaitFor()) return false;
      if (step.whenAsleep && !Asleep(child_)) return false;
      // The next step's text must come after this one, so two steps waiting for the same prompt
      // need it shown twice. An empty text matches at once.
      searchFrom_ = seen + step.waitFor.size();
      if (!step.keys.empty() && keysTo >= 0) {
        [[maybe_unused]] ssize_t ignored = ::write(keysTo, step.keys.data(), step.keys.size());
      }
      if (step.signal != 0) {
        // Kept after the step is done, since Repeat sends it again until a later step's signal
        // takes its place.
        signal_ = step.signal;
        ::kill(child_, signal_);
      }
      ++step_;
      if (step.hangUp) return true;
    }
    return false;
  }
  // How long the caller may wait before Repeat is due, in milliseconds.
  int WaitLimit(int left) const {
    // These two conditions can become true without any new output, so poll must not sleep for
    // long: with 20000 ms left the wait is 5 ms here, 200 ms if only a signal is being repeated,
    // and the full 20000 ms otherwise.
    if (step_ < steps_.size() && (steps_[step_].alsoWaitFor || steps_[step_].whenAsleep)) {
      left = std::min(left, kLookAgainMs);
    }
    return signal_ != 0 ? std::min(left, kSignalRepeatMs) : left;
  }
  void Repeat() const {
    // The child has not been reaped while this runs, so its number cannot have passed to another
    // process.
    if (signal_ != 0) ::kill(child_, signal_);
  }

 private:
  pid_t child_;
  // A reference, so the caller's list must outlive the runner.
  const std::vector<TerminalStep>& steps_;
  std::size_t step_ = 0;
  std::size_t searchFrom_ = 0;
  int signal_ = 0;
};

// Reads the given descriptors until all are at their end, then reaps the
// child. The first descriptor's text is what `steps` watch.
int Collect(pid_t child, std::vector<std::pair<int, std::string*>> sources, int& signal,
            const std::vector<TerminalStep>& steps = {}) {
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  StepRunner runner(child, steps);
  // Taken before the loop, because the first source may be closed and erased while the steps still
  // watch its text.
  std::string* const watched = sources.empty() ? nullptr : sources.front().second;
  while (!sources.empty()) {
    // Comes before the first poll, so a step with an empty text acts before any output. With no
    // terminal to write to, a step's keys are dropped and a hangup has no effect.
    if (watched != nullptr) runner.Advance(*watched, -1);
    std::vector<pollfd> fds;
    for (auto& [fd, sink] : sources) fds.push_back({fd, POLLIN, 0});
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(child, SIGKILL);
      break;
    }
    const int ready = ::poll(fds.data(), fds.size(), runner.WaitLimit(static_cast<int>(left.count())));
    if (ready == 0) {
      runner.Repeat();
      continue;
    }
    // Goes backwards so that erasing a source does not shift those still to be visited, and fds[i]
    // and sources[i] stay a pair.
    for (std::size_t i = fds.size(); i-- > 0;) {
      // Any event counts, not just POLLIN: a pipe whose writers have closed may report only
      // POLLHUP, and the read below then returns 0 and retires it.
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
  // Sources are left only when the deadline broke the loop.
  for (auto& [fd, sink] : sources) ::close(fd);
  int status = 0;
  ::waitpid(child, &status, 0);
  signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

namespace {

ProgramResult RunPiped(const std::string& program, const TempDir& dir,
                       const std::vector<std::string>& args, const std::string& input,
                       const std::vector<TerminalStep>& steps) {
  int in[2], out[2], err[2];
  if (::pipe(in) || ::pipe(out) || ::pipe(err)) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    // The child must drop its copy of in[1] too, or it would hold its own input open and never
    // read an end of file.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    ExecProgram(dir, args, program);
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
      Collect(child, {{out[0], &result.out}, {err[0], &result.err}}, result.signal, steps);
  return result;
}

}  // namespace

ProgramResult RunWithPipes(const TempDir& dir, const std::vector<std::string>& args,
                           const std::string& input) {
  return RunPiped(OSTREL_BINARY, dir, args, input, {});
}

// The input is at its end from the start here, so the steps can only send signals.
ProgramResult RunWithPipes(const TempDir& dir, const std::vector<std::string>& args,
                           const std::vector<TerminalStep>& steps) {
  return RunPiped(OSTREL_BINARY, dir, args, "", steps);
}

ProgramResult RunWithPipes(const std::string& program, const TempDir& dir,
                           const std::vector<std::string>& args, const std::string& input) {
  return RunPiped(program, dir, args, input, {});
}

// Input comes from a pipe while both outputs go to one terminal, so error text arrives in `out`
// among the rest and `err` stays empty.
ProgramResult RunWithKeysFromPipe(const TempDir& dir, const std::vector<std::string>& args,
                                  const std::string& input, bool outputProcessing) {
  int master = -1;
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    throw std::runtime_error("openpty failed");
  }
  termios settings{};
  ::tcgetattr(slave, &settings);
  // Without OPOST the terminal passes the program's bytes on unchanged instead of, say, turning \n
  // into \r\n. It is set before the fork so that the program starts with it.
  if (!outputProcessing) settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  ::tcsetattr(slave, TCSANOW, &settings);
  int in[2];
  if (::pipe(in) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    ::dup2(slave, STDERR_FILENO);
    for (int fd : {in[0], in[1], master, slave}) ::close(fd);
    ExecProgram(dir, args);
  }
  ::close(in[0]);
  ::close(slave);
  ::signal(SIGPIPE, SIG_IGN);
  if (!input.empty()) {
    [[maybe_unused]] ssize_t ignored = ::write(in[1], input.data(), input.size());
  }
  ::close(in[1]);
  ProgramResult result;
  result.exitCode = Collect(child, {{master, &result.out}}, result.signal);
  return result;
}

TerminalResult RunOnTerminal(const TempDir& dir, const std::vector<std::string>& args,
                             const std::string& keys) {
  // The single step waits for nothing, so the keys are sent at once and lie ready in the terminal
  // until the program reads them.
  return RunOnTerminal(dir, args, std::vector<TerminalStep>{{"", keys, 0}});
}

TerminalResult RunOnTerminal(const TempDir& dir, const std::vector<std::string>& args,
                             const std::vector<TerminalStep>& steps) {
  int master = -1;
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    throw std::runtime_error("openpty failed");
  }
  // The settings are noted before the fork, while the program cannot have changed them yet.
  TerminalResult result;
  ::tcgetattr(slave, &result.before);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(master);
    // Starts a new session with the slave as its controlling terminal and as all three standard
    // descriptors, so that closing the master reaches the program as a hangup.
    if (::login_tty(slave) != 0) ::_exit(126);
    ExecProgram(dir, args);
  }
  ::close(slave);

  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  StepRunner runner(child, steps);
  for (;;) {
    if (runner.Advance(result.out, master)) {
      ::close(master);
      // Marks the hangup: the reading stops, and `after` is not filled in below.
      master = -1;
    }
    if (master < 0) break;
    pollfd fd{master, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(child, SIGKILL);
      break;
    }
    const int ready = ::poll(&fd, 1, runner.WaitLimit(static_cast<int>(left.count())));
    if (ready == 0) {
      runner.Repeat();
      continue;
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
    // The deadline is the one set before the reading, not a fresh one.
    if (std::chrono::steady_clock::now() > deadline) ::kill(child, SIGKILL);
    ::usleep(10000);
  }
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  // On Linux the master reports the settings of the slave side, so they can be read though the
  // slave is closed.
  if (master >= 0) {
    ::tcgetattr(master, &result.after);
    ::close(master);
  }
  return result;
}

// Of the control characters only VMIN and VTIME are compared, the two that govern reads outside
// line mode; a change to another one or to the speed does not show.
bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

// The command is looked up in PATH and only its error output is kept. Unlike the other runs, this
// one sets no deadline.
ProgramResult RunCommand(const TempDir& dir, const std::vector<std::string>& command,
                         const std::function<void()>& setUp,
                         const std::function<void(pid_t)>& during, long* peakKiB) {
  int err[2];
  if (::pipe(err) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    ::close(null);
    ::close(err[0]);
    ::close(err[1]);
    // The test's own signal settings are not the program's.
    for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) ::signal(signal, SIG_DFL);
    // Runs in the child, so a limit set here carries over the exec to the command and leaves the
    // test process alone. The directory has not been changed yet.
    if (setUp) setUp();
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    std::vector<std::string> copies(command);
    std::vector<char*> argv;
    for (std::string& word : copies) argv.push_back(word.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(err[1]);
  // A thread of its own lets `during` wait for something while the loop below keeps emptying the
  // pipe, so a talkative command does not block on it.
  std::thread watcher([&] {
    if (during) during(child);
  });
  ProgramResult result;
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(err[0], buffer, sizeof buffer)) != 0) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    result.err.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(err[0]);
  // Must come before wait4: until the child is reaped its number stays its own, so a late kill
  // from `during` cannot hit another process.
  watcher.join();
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  // wait4 reports the usage of this child, not of earlier ones, and Linux gives ru_maxrss in KiB.
  if (peakKiB != nullptr) *peakKiB = usage.ru_maxrss;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace ostrel::e2e

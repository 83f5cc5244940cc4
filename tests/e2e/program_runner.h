// Runs the built program in a directory of its own, with standard input from
// a pipe or a pseudo-terminal, and collects what it wrote and its exit code.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>
#include <termios.h>

#include "support/temp_dir.h"

namespace ostrel::e2e {

struct ProgramResult {
  int exitCode = -1;   // -1 when it did not exit normally (killed, timed out)
  int signal = 0;      // the signal that ended it, if one did
  std::string out;     // standard output, or everything shown on the terminal
  std::string err;     // standard error (pipes only)
};

using ostrel::testing::TempDir;

// One step of a session on a terminal: once the screen shows `waitFor`
// (after the previous step's), `keys` are typed, or `signal` is sent. A
// signal is sent again every few hundred milliseconds until the program
// ends: one that comes just before the program enters a call that waits is
// only noted, as it would be for a user, who then presses Ctrl-C again.
struct TerminalStep {
  TerminalStep(std::string waitFor, std::string keys = "", int signal = 0, bool hangUp = false)
      : waitFor(std::move(waitFor)), keys(std::move(keys)), signal(signal), hangUp(hangUp) {}

  std::string waitFor;
  std::string keys;
  int signal = 0;
  bool hangUp = false;  // the terminal's other side is closed
  // When set, the step waits for this as well, looked at every few
  // milliseconds: for what the test sees of the program elsewhere.
  std::function<bool()> alsoWaitFor;
  // The step waits, too, until the program's main thread sleeps in a call
  // (as /proc shows it), so that a signal finds it waiting there.
  bool whenAsleep = false;
};

// Standard input is a pipe fed with `input` and then closed.
ProgramResult RunWithPipes(const TempDir& dir, const std::vector<std::string>& args,
                           const std::string& input = "");
// The same, and once standard output shows a step's `waitFor`, its signal
// is sent (its keys are not used).
ProgramResult RunWithPipes(const TempDir& dir, const std::vector<std::string>& args,
                           const std::vector<TerminalStep>& steps);
// The same with `program` in place of the built program: a test that drops
// root runs a copy that the user it becomes can reach.
ProgramResult RunWithPipes(const std::string& program, const TempDir& dir,
                           const std::vector<std::string>& args, const std::string& input = "");

// Standard input and output are /dev/null, standard error is collected.
// `command` is the program and its words, found on PATH when it has no
// slash. `setUp` changes the child before it starts, with its signals at
// their defaults; `during`, when given, is called with the child's id while
// it runs; `peakKiB`, when given, gets its peak resident memory.
ProgramResult RunCommand(const TempDir& dir, const std::vector<std::string>& command,
                         const std::function<void()>& setUp = {},
                         const std::function<void(pid_t)>& during = {}, long* peakKiB = nullptr);

// Standard input is a pipe fed with `input`; standard output and error are
// one pseudo-terminal, which adds a CR to each LF it is given only when
// `outputProcessing` is set. `out` holds what the screen got.
ProgramResult RunWithKeysFromPipe(const TempDir& dir, const std::vector<std::string>& args,
                                  const std::string& input, bool outputProcessing);

struct TerminalResult : ProgramResult {
  termios before{};  // the terminal's settings when the program started
  termios after{};   // and when it had ended
};

// Standard input, output and error are one pseudo-terminal with its usual
// settings (echo, line collection, CR LF for a line feed on output); the
// program must set up the terminal itself. `keys` are typed at once.
TerminalResult RunOnTerminal(const TempDir& dir, const std::vector<std::string>& args,
                             const std::string& keys = "");
TerminalResult RunOnTerminal(const TempDir& dir, const std::vector<std::string>& args,
                             const std::vector<TerminalStep>& steps);

// Whether two terminal settings agree in everything the program may change.
bool SameSettings(const termios& a, const termios& b);

}  // namespace ostrel::e2e

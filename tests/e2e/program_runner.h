// Runs the built program in a directory of its own, with standard input from
// a pipe or a pseudo-terminal, and collects what it wrote and its exit code.
#pragma once

#include <string>
#include <vector>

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

// Standard input is a pipe fed with `input` and then closed.
ProgramResult RunWithPipes(const TempDir& dir, const std::vector<std::string>& args,
                           const std::string& input = "");

// One step of a session on a terminal: once the screen shows `waitFor`
// (after the previous step's), `keys` are typed, or `signal` is sent.
struct TerminalStep {
  std::string waitFor;
  std::string keys;
  int signal = 0;
  bool hangUp = false;  // the terminal's other side is closed
};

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

// Errors and warnings are values. The code that finds a fault knows the line;
// the run adds the file name; only main prints them.
#pragma once

#include <cstddef>
#include <string>

namespace ostrel {

// A fault found at a line of a text, lines counted from 1.
struct LineFault {
  std::size_t line = 0;
  std::string message;
};

enum class Severity {
  kError,    // the run failed: "ostrel: NAME:LINE: message" on standard error
  kWarning,  // reported, and the run goes on
  kBreak,    // Ctrl-C or SIGINT: the status line on the screen
  kSignal,   // another signal ended the run; `signal` says which
};

struct Diagnostic {
  Severity severity = Severity::kError;
  std::string file;       // the name as the host sees it; empty when none applies
  std::size_t line = 0;   // 0 when the fault is not at a line
  std::string message;
  int signal = 0;
};

// "ostrel: IN.OBJ:7: warning: ...", the form compilers and make understand.
std::string FormatDiagnostic(const Diagnostic& diagnostic);

// Where the run hands its warnings, as they are found.
class DiagnosticSink {
 public:
  virtual ~DiagnosticSink() = default;
  virtual void Report(const Diagnostic& diagnostic) = 0;
};

}  // namespace ostrel

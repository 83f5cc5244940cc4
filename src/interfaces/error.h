// Errors and warnings are values: the code that finds a fault knows the
// line, the run adds the file's name, and only main prints them.
#pragma once

#include <csignal>
#include <cstddef>
#include <string>
#include <utility>
#include <variant>

namespace ostrel {

// How a run that did not end normally ended.
enum class ErrorKind : unsigned char {
  kFailed,  // "ostrel: NAME:LINE: message" on standard error, exit code 1
  kBreak,   // Ctrl-C or SIGINT: the status line on the screen
  kSignal,  // another signal ended the run; `code` says which
};

struct Error {
  ErrorKind kind = ErrorKind::kFailed;
  std::string file;      // the name as the host sees it; empty when none applies
  std::size_t line = 0;  // 0 when the fault is not at a line
  std::string message;
  int code = 0;          // the system's error code behind it, or the signal; 0 when none
};

// The file's name is added by the run.
inline Error FaultAtLine(std::size_t line, std::string message) {
  return {ErrorKind::kFailed, {}, line, std::move(message)};
}

// SIGINT ends the run as a break, like Ctrl-C; any other signal as itself.
inline Error SignalEnding(int signal) {
  return {signal == SIGINT ? ErrorKind::kBreak : ErrorKind::kSignal, "", 0, "", signal};
}

struct Warning {
  std::size_t line = 0;
  std::string message;
  std::string file;
};

inline Warning WarningAtLine(std::size_t line, std::string message) {
  return {line, std::move(message), {}};
}

// The run's warnings and the dialogue's refusals, as they come.
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual void Report(const Warning& warning) = 0;
  virtual void ReportRefusal(const Error&) {}
};

// "ostrel: IN.OBJ:7: " before a message, the form compilers and make
// understand; "ostrel: " alone when no file applies.
inline std::string FormatError(const Error& error) {
  std::string text = "ostrel: ";
  if (!error.file.empty()) {
    text += error.file;
    if (error.line != 0) text += ':' + std::to_string(error.line);
    text += ": ";
  }
  return text + error.message;
}

inline std::string FormatWarning(const Warning& warning) {
  return FormatError(
      {ErrorKind::kFailed, warning.file, warning.line, "warning: " + warning.message});
}

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : held_(std::move(value)) {}
  Result(Error error) : held_(std::move(error)) {}

  explicit operator bool() const { return held_.index() == 0; }
  T& operator*() { return std::get<0>(held_); }
  const T& operator*() const { return std::get<0>(held_); }
  T* operator->() { return &std::get<0>(held_); }
  const T* operator->() const { return &std::get<0>(held_); }
  Error& error() { return std::get<1>(held_); }
  const Error& error() const { return std::get<1>(held_); }

 private:
  std::variant<T, Error> held_;
};

}  // namespace ostrel

/*
 * Builds the text of errors and warnings on one shared prefix, and turns a signal number into an
 * error.
 */
#include "interfaces/error.h"

#include <csignal>

namespace ostrel {
namespace {

std::string Where(const std::string& file, std::size_t line) {
  std::string text = "ostrel: ";
  if (!file.empty()) {
    text += file;
    if (line != 0) text += ':' + std::to_string(line);
    text += ": ";
  }
  return text;
}

}  // namespace

Error SignalEnding(int signal) {
  return {signal == SIGINT ? ErrorKind::kBreak : ErrorKind::kSignal, "", 0, "", signal};
}

std::string FormatError(const Error& error) { return Where(error.file, error.line) + error.message; }

std::string FormatWarning(const Warning& warning) {
  return Where(warning.file, warning.line) + "warning: " + warning.message;
}

}  // namespace ostrel

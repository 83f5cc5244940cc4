/*
 * Builds a diagnostic's one-line text; a line number appears only behind a file name, and only
 * kWarning adds a word.
 */
#include "interfaces/diagnostic.h"

namespace ostrel {

std::string FormatDiagnostic(const Diagnostic& diagnostic) {
  std::string text = "ostrel: ";
  if (!diagnostic.file.empty()) {
    text += diagnostic.file;
    if (diagnostic.line != 0) text += ':' + std::to_string(diagnostic.line);
    text += ": ";
  }
  if (diagnostic.severity == Severity::kWarning) text += "warning: ";
  text += diagnostic.message;
  return text;
}

}  // namespace ostrel

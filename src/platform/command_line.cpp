/*
 * Copies the arguments after argv[0] into owned strings, in order; none gives an empty vector.
 */
#include "platform/command_line.h"

namespace ostrel::platform {

std::vector<std::string> CommandWords(int argc, const char* const* argv) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  return words;
}

}  // namespace ostrel::platform

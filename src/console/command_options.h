// The command line's words read as options and answers: the words that
// start with "-" before the first answer are options; "--" ends them; the
// rest are the answers typed into the dialogue.
#pragma once

#include <string>
#include <vector>

#include "conversion/output_options.h"
#include "interfaces/error.h"

namespace ostrel {

// What the command line asks the program to do.
enum class CommandAction : unsigned char { kConvert, kShowUsage, kShowVersion };

struct CommandOptions {
  // --help among the options shows the usage whatever else they say;
  // --version, without --help, the version.
  CommandAction action = CommandAction::kConvert;
  OutputOptions output;
  std::vector<std::string> answers;
};

// Reads `words`, the command line after the program's name. An unknown
// option, one given twice, a second width, or a bad value is an error
// whose message names the word at fault; so is a word that starts with a
// single "-". With `slashQuestionIsHelp` (Windows), /? alone or after an
// option asks for the usage, as --help does.
Result<CommandOptions> ParseCommandOptions(const std::vector<std::string>& words,
                                           bool slashQuestionIsHelp = false);

}  // namespace ostrel

// The command line's words: options first ("--" ends them), then the dialogue's answers.
#pragma once

#include <string>
#include <vector>

#include "conversion/output_options.h"
#include "interfaces/error.h"

namespace ostrel {

// What the command line asks the program to do.
enum class CommandAction : unsigned char { kConvert, kShowUsage, kShowVersion };

struct CommandOptions {
  CommandAction action = CommandAction::kConvert;
  OutputOptions output;
  std::vector<std::string> answers;
};

// Reads `words`, the command line after the program's name; a fault's
// message names the word at fault. --help among the options shows the
// usage whatever else they say, and so does /? with `slashQuestionIsHelp`.
Result<CommandOptions> ParseCommandOptions(const std::vector<std::string>& words,
                                           bool slashQuestionIsHelp = false);

}  // namespace ostrel

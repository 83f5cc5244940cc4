#include "console/command_options.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/hex_record.h"
#include "scans/hex_digits.h"

namespace ostrel {
namespace {

enum class Option : unsigned char {
  kS1, kS2, kS3, kRecordBytes, kHeader, kCount, kOffset, kStart, kLf, kNoEndMark,
  kRecordsOnly, kHelp, kVersion,
};

enum class Value : unsigned char { kNone, kRequired, kOptional };

struct OptionForm {
  std::string_view name;
  Option option;
  Value value;
};

constexpr std::array kOptionForms = {
    OptionForm{"--s1", Option::kS1, Value::kNone},
    OptionForm{"--s2", Option::kS2, Value::kNone},
    OptionForm{"--s3", Option::kS3, Value::kNone},
    OptionForm{"--record-bytes", Option::kRecordBytes, Value::kRequired},
    OptionForm{"--header", Option::kHeader, Value::kOptional},
    OptionForm{"--count", Option::kCount, Value::kNone},
    OptionForm{"--offset", Option::kOffset, Value::kRequired},
    OptionForm{"--start", Option::kStart, Value::kRequired},
    OptionForm{"--lf", Option::kLf, Value::kNone},
    OptionForm{"--no-end-mark", Option::kNoEndMark, Value::kNone},
    OptionForm{"--records-only", Option::kRecordsOnly, Value::kNone},
    OptionForm{"--help", Option::kHelp, Value::kNone},
    OptionForm{"--version", Option::kVersion, Value::kNone},
};

constexpr std::uint64_t kLargestNumber = 0xFFFFFFFF;

Error UsageError(std::string message) {
  return {ErrorKind::kFailed, {}, 0, std::move(message)};
}

// The number of `word`'s value: decimal, or hexadecimal after 0x or 0X; a
// leading 0 does not make it octal.
Result<std::uint64_t> ValueNumber(std::string_view word, std::string_view value) {
  unsigned base = 10;
  if (value.size() >= 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
    base = 16;
    value.remove_prefix(2);
  }
  const Error notANumber =
      UsageError(std::string(word) + ": not a number (decimal, or hexadecimal after 0x)");
  if (value.empty()) return notANumber;
  std::uint64_t number = 0;
  for (const char c : value) {
    const unsigned digit = Nibble(c);
    if (digit >= base) return notANumber;
    number = std::min(number * base + digit, kLargestNumber + 1);
  }
  if (number > kLargestNumber) return UsageError(std::string(word) + ": larger than 0xFFFFFFFF");
  return number;
}

std::optional<Error> ReadValue(const OptionForm& form, std::string_view word,
                               std::string_view value, OutputOptions& output) {
  switch (form.option) {
    case Option::kS1: output.width = AddressWidth::kS1; return std::nullopt;
    case Option::kS2: output.width = AddressWidth::kS2; return std::nullopt;
    case Option::kS3: output.width = AddressWidth::kS3; return std::nullopt;
    case Option::kCount: output.count = true; return std::nullopt;
    case Option::kLf: output.lfLineEnds = true; return std::nullopt;
    case Option::kNoEndMark: output.endMark = false; return std::nullopt;
    case Option::kRecordsOnly: output.recordsOnly = true; return std::nullopt;
    case Option::kHelp:
    case Option::kVersion: return std::nullopt;
    case Option::kHeader:
      output.header = true;
      if (word.size() == form.name.size()) return std::nullopt;  // no '=': the output's name
      if (value.empty()) {
        return UsageError(std::string(word) +
                          ": no text; --header=TEXT takes 1 to 60 characters, --header alone "
                          "the output's name");
      }
      if (value.size() > kMostHeaderChars) {
        return UsageError(std::string(word) + ": the text takes " +
                          std::to_string(value.size()) + " characters; 60 at most");
      }
      for (const char c : value) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x20 || code > 0x7E) {
          return UsageError(std::string(word) + ": the text holds the character 0x" +
                            HexByteText(code) + "; it takes the characters 0x20 to 0x7E");
        }
      }
      output.headerText = std::string(value);
      return std::nullopt;
    case Option::kRecordBytes: {
      const Result<std::uint64_t> number = ValueNumber(word, value);
      if (!number) return number.error();
      if (*number < 1 || *number > kMostRecordBytes) {
        return UsageError(std::string(word) + ": N is 1 to 250");
      }
      output.recordBytes = static_cast<unsigned>(*number);
      return std::nullopt;
    }
    case Option::kOffset: {
      const bool negative = value.starts_with('-');
      const Result<std::uint64_t> number = ValueNumber(word, negative ? value.substr(1) : value);
      if (!number) return number.error();
      output.offset = negative ? -static_cast<std::int64_t>(*number)
                               : static_cast<std::int64_t>(*number);
      return std::nullopt;
    }
    case Option::kStart: {
      if (value.starts_with('-')) {
        return UsageError(std::string(word) + ": an address is not negative");
      }
      const Result<std::uint64_t> number = ValueNumber(word, value);
      if (!number) return number.error();
      output.start = static_cast<std::uint32_t>(*number);
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace

Result<CommandOptions> ParseCommandOptions(const std::vector<std::string>& words,
                                           bool slashQuestionIsHelp) {
  CommandOptions read;
  // Every option word is read, so that --help anywhere among them shows the
  // usage; the first fault is kept for the end.
  std::optional<Error> fault;
  std::array<bool, kOptionForms.size()> given{};
  std::string_view widthWord;
  std::string_view startWord;
  std::size_t at = 0;
  for (; at < words.size(); ++at) {
    const std::string_view word = words[at];
    if (word == "--") {
      ++at;
      break;
    }
    // /? asks for the usage where an option may stand: after one, or alone.
    // First of several words it is the first answer, as it always was.
    const bool slashQuestion =
        slashQuestionIsHelp && word == "/?" && (at > 0 || words.size() == 1);
    if (!word.starts_with('-') && !slashQuestion) break;
    if (slashQuestion) {
      given[static_cast<std::size_t>(Option::kHelp)] = true;
      continue;
    }
    // A host's switch (-s3, -o) is no name: one who typed it meant an option.
    if (!word.starts_with("--")) {
      if (!fault) {
        fault = UsageError("unknown option " + std::string(word) + " (options start with --)");
      }
      continue;
    }
    const std::size_t equals = word.find('=');
    const std::string_view name = word.substr(0, equals);
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : word.substr(equals + 1);
    const auto form = std::find_if(kOptionForms.begin(), kOptionForms.end(),
                                   [&](const OptionForm& each) { return each.name == name; });
    std::optional<Error> wordFault;
    if (form == kOptionForms.end()) {
      wordFault = UsageError("unknown option \"" + std::string(word) + '"');
    } else if (given[static_cast<std::size_t>(form->option)]) {
      wordFault = UsageError("the option " + std::string(name) + " is given twice");
    } else if (equals != std::string_view::npos && form->value == Value::kNone) {
      wordFault = UsageError("the option " + std::string(name) + " takes no value");
    } else if (equals == std::string_view::npos && form->value == Value::kRequired) {
      wordFault = UsageError("the option " + std::string(name) + " needs a value: " +
                             std::string(name) + (form->option == Option::kStart ? "=ADDR" : "=N"));
    } else {
      given[static_cast<std::size_t>(form->option)] = true;
      const bool isWidth = form->option <= Option::kS3;  // the first three
      if (isWidth && !widthWord.empty()) {
        wordFault = UsageError("the options " + std::string(widthWord) + " and " +
                               std::string(word) + " ask for two widths; one at most");
      } else {
        if (isWidth) widthWord = word;
        if (form->option == Option::kStart) startWord = word;
        wordFault = ReadValue(*form, word, value, read.output);
      }
    }
    if (wordFault && !fault) fault = std::move(wordFault);
  }
  read.answers.assign(words.begin() + static_cast<std::ptrdiff_t>(at), words.end());

  if (given[static_cast<std::size_t>(Option::kHelp)]) {
    read.action = CommandAction::kShowUsage;
    return read;
  }
  // A start address that the forced width cannot hold, once both are read.
  const OutputOptions& output = read.output;
  if (!fault && output.width && output.start && *output.start > HighestAddress(*output.width)) {
    const bool s1 = *output.width == AddressWidth::kS1;
    fault = UsageError(std::string(startWord) + ": too wide for " + std::string(widthWord) +
                       ", whose addresses end at " + (s1 ? "0xFFFF" : "0xFFFFFF"));
  }
  if (fault) return *fault;
  if (given[static_cast<std::size_t>(Option::kVersion)]) read.action = CommandAction::kShowVersion;
  return read;
}

}  // namespace ostrel

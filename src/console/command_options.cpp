/*
 * Turns the option words at the front of a command line into settings and leaves the words after
 * them as answers. ParseCommandOptions looks each word up in one table of forms, checks whether it
 * may carry a value, and hands it to ReadValue, which checks the value and stores it in the output
 * options. A fault does not stop the walk: the first is kept and returned only once the option
 * words are read, because a request for the usage outranks it. Checks that involve two options,
 * such as the start address against the width, wait until the walk is over.
 */
#include "console/command_options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "conversion/hex_record.h"

namespace ostrel {
namespace {

// The values index the `given` array, which has as many places as kOptionForms, so each option
// needs exactly one entry there. The three widths must stay first, since the parser tells a width
// by comparing with kS3.
enum class Option : unsigned char {
  kS1, kS2, kS3, kRecordBytes, kHeader, kCount, kOffset, kStart, kLf, kNoEndMark,
  kRecordsOnly, kHelp, kVersion,
};

// kOptional passes both shape checks of the parser, so `--header` and `--header=TEXT` both reach
// ReadValue.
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

// The largest size of an offset or a start address. NumberOf returns one more than this for digits
// that overflow 64 bits.
constexpr std::uint64_t kLargestNumber = 0xFFFFFFFF;

// The number `value` says: decimal, or hexadecimal after 0x or 0X; a
// leading 0 does not make it octal, and no sign or blank is taken.
std::optional<std::uint64_t> NumberOf(std::string_view value) {
  const bool hex = value.size() >= 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
  if (hex) value.remove_prefix(2);
  const char* const end = value.data() + value.size();
  std::uint64_t number = 0;
  const auto [stop, fault] = std::from_chars(value.data(), end, number, hex ? 16 : 10);
  // Both tests are needed: "12k" stops before its end, while a bare "0x" leaves nothing to read,
  // so the stop equals the end and only the error code tells.
  if (stop != end || fault == std::errc::invalid_argument) return std::nullopt;
  // On overflow from_chars leaves `number` at 0, which would pass as a valid value; one past the
  // limit makes the caller report it as too large instead.
  return fault == std::errc::result_out_of_range ? kLargestNumber + 1 : number;
}

// Takes the value of an option that was given once into `output`; what is
// wrong with it, said after the word, or nothing.
std::string ReadValue(const OptionForm& form, bool valued, std::string_view value,
                      OutputOptions& output) {
  const bool negative = value.starts_with('-');
  std::uint64_t number = 0;
  if (form.value == Value::kRequired) {
    // NumberOf takes no sign, so without this test a negative address would be reported as not a
    // number.
    if (form.option == Option::kStart && negative) return "an address is not negative";
    const std::optional<std::uint64_t> read =
        NumberOf(form.option == Option::kOffset && negative ? value.substr(1) : value);
    if (!read) return "not a number (decimal, or hexadecimal after 0x)";
    // Bounding the size here keeps the later casts exact, to 32 bits for the start and to a signed
    // 64-bit offset.
    if (*read > kLargestNumber) return "larger than 0xFFFFFFFF";
    number = *read;
  }
  switch (form.option) {
    case Option::kS1: output.width = AddressWidth::kS1; break;
    case Option::kS2: output.width = AddressWidth::kS2; break;
    case Option::kS3: output.width = AddressWidth::kS3; break;
    case Option::kCount: output.count = true; break;
    case Option::kLf: output.lfLineEnds = true; break;
    case Option::kNoEndMark: output.endMark = false; break;
    case Option::kRecordsOnly: output.recordsOnly = true; break;
    case Option::kHelp:
    case Option::kVersion: break;
    case Option::kHeader:
      output.header = true;
      if (!valued) break;  // no '=': the output's name
      // `--header=` arrives here with the same empty value as `--header`; only `valued` tells them
      // apart.
      if (value.empty()) {
        return "no text; --header=TEXT takes 1 to 60 characters, --header alone the output's name";
      }
      if (value.size() > kMostHeaderChars) {
        return "the text takes " + std::to_string(value.size()) + " characters; 60 at most";
      }
      for (const char c : value) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x20 || code > 0x7E) {
          return "the text holds the character 0x" + HexByteText(code) +
                 "; it takes the characters 0x20 to 0x7E";
        }
      }
      output.headerText = std::string(value);
      break;
    case Option::kRecordBytes:
      if (number < 1 || number > kMostRecordBytes) return "N is 1 to 250";
      output.recordBytes = static_cast<unsigned>(number);
      break;
    case Option::kOffset:
      // The cast comes before the minus, because negating the unsigned number would wrap. For
      // "-0x10" the sign was cut off above, 16 was read, and -16 is stored.
      output.offset = negative ? -static_cast<std::int64_t>(number)
                               : static_cast<std::int64_t>(number);
      break;
    case Option::kStart: output.start = static_cast<std::uint32_t>(number); break;
  }
  // An empty text means that the value was taken; the caller tests for it.
  return {};
}

}  // namespace

Result<CommandOptions> ParseCommandOptions(const std::vector<std::string>& words,
                                           bool slashQuestionIsHelp) {
  CommandOptions read;
  // Every option word is read, so that --help anywhere among them shows the
  // usage; the first fault is kept for the end.
  std::optional<Error> fault;
  auto fail = [&fault](std::string message) {
    if (!fault) fault = Error{ErrorKind::kFailed, {}, 0, std::move(message)};
  };
  // Indexed by the Option value, not by the position in kOptionForms.
  std::array<bool, kOptionForms.size()> given{};
  std::string widthWord;
  std::string startWord;
  std::size_t at = 0;
  for (; at < words.size(); ++at) {
    const std::string& word = words[at];
    if (word == "--") {
      // Steps over the "--" itself, so that the words after it are answers even when they start
      // with a dash.
      ++at;
      break;
    }
    // /? asks for the usage where an option may stand: after one, or alone.
    // First of several words it is the first answer, as it always was.
    const bool slashQuestion =
        slashQuestionIsHelp && word == "/?" && (at > 0 || words.size() == 1);
    // The first word that is no option ends the options for good: in `--lf IN.HEX --s1` the last
    // word is an answer.
    if (!word.starts_with('-') && !slashQuestion) break;
    if (slashQuestion) {
      given[static_cast<std::size_t>(Option::kHelp)] = true;
      continue;
    }
    // A host's switch (-s3, -o) is no name: one who typed it meant an option.
    if (!word.starts_with("--")) {
      fail("unknown option " + word + " (options start with --)");
      continue;
    }
    // Only the first '=' separates, so `--header=A=B` gives the text "A=B".
    const std::size_t equals = word.find('=');
    const bool valued = equals != std::string::npos;
    const std::string name = word.substr(0, equals);
    const auto form = std::find_if(kOptionForms.begin(), kOptionForms.end(),
                                   [&](const OptionForm& each) { return each.name == name; });
    if (form == kOptionForms.end()) {
      fail("unknown option \"" + word + '"');
    } else if (given[static_cast<std::size_t>(form->option)]) {
      fail("the option " + name + " is given twice");
    } else if (valued && form->value == Value::kNone) {
      fail("the option " + name + " takes no value");
    } else if (!valued && form->value == Value::kRequired) {
      fail("the option " + name + " needs a value: " + name +
           (form->option == Option::kStart ? "=ADDR" : "=N"));
    } else {
      given[static_cast<std::size_t>(form->option)] = true;
      const bool isWidth = form->option <= Option::kS3;  // the first three
      if (isWidth && !widthWord.empty()) {
        fail("the options " + widthWord + " and " + word + " ask for two widths; one at most");
        // Leaves before ReadValue, so the width asked for first stays in the output options.
        continue;
      }
      if (isWidth) widthWord = word;
      if (form->option == Option::kStart) startWord = word;
      const std::string wrong =
          ReadValue(*form, valued, valued ? word.substr(equals + 1) : "", read.output);
      if (!wrong.empty()) fail(word + ": " + wrong);
    }
  }
  // `at` may equal the number of words, which leaves the answers empty.
  read.answers.assign(words.begin() + static_cast<std::ptrdiff_t>(at), words.end());

  // Comes before the fault is looked at, so the output options returned with the usage may be only
  // partly filled.
  if (given[static_cast<std::size_t>(Option::kHelp)]) {
    read.action = CommandAction::kShowUsage;
    return read;
  }
  // A start address that the forced width cannot hold, once both are read.
  const OutputOptions& output = read.output;
  // Done after the loop because the two options may come in either order: `--start=0x10000 --s1`
  // is refused, as 0x10000 lies past 0xFFFF.
  if (output.width && output.start && *output.start > HighestAddress(*output.width)) {
    const bool s1 = *output.width == AddressWidth::kS1;
    fail(startWord + ": too wide for " + widthWord + ", whose addresses end at " +
         (s1 ? "0xFFFF" : "0xFFFFFF"));
  }
  if (fault) return *fault;
  // Unlike the usage, the version is shown only when no option was at fault.
  if (given[static_cast<std::size_t>(Option::kVersion)]) read.action = CommandAction::kShowVersion;
  return read;
}

}  // namespace ostrel

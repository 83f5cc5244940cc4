// The command line's words read as options and answers: a table of the
// words taken, with what they ask for, and one of the words refused, with
// the message that names the fault.
#include "console/command_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {
namespace {

// The options as one line, every field that differs from the default named.
std::string Describe(const OutputOptions& o) {
  std::string text;
  auto add = [&text](const std::string& part) { text += (text.empty() ? "" : " ") + part; };
  if (o.width) add("s" + std::to_string(AddressBytes(*o.width) - 1));
  if (o.recordBytes != 0) add("bytes=" + std::to_string(o.recordBytes));
  if (o.header) add("header=[" + o.headerText + "]");
  if (!o.header && !o.headerText.empty()) add("text without header");
  if (o.count) add("count");
  if (o.offset != 0) add("offset=" + std::to_string(o.offset));
  if (o.start) add("start=" + std::to_string(*o.start));
  if (o.lfLineEnds) add("lf");
  if (!o.endMark) add("no-end-mark");
  if (o.recordsOnly) add("records-only");
  return text;
}

std::vector<std::string> Words(std::initializer_list<std::string_view> words) {
  return {words.begin(), words.end()};
}

struct TakenCase {
  std::vector<std::string> words;
  std::string options;  // as Describe gives them
  std::vector<std::string> answers;
};

const std::vector<TakenCase> kTakenCases = {
    // no option: every word is an answer, as before there were options
    {{}, "", {}},
    {{"IN", "OUT", "Y"}, "", {"IN", "OUT", "Y"}},
    {{"/?"}, "", {"/?"}},
    // a name that starts with "-" comes after "--"
    {{"--", "-s3", "IN"}, "", {"-s3", "IN"}},
    {{"IN", "-s3"}, "", {"IN", "-s3"}},
    // options before the first answer; after it every word is an answer
    {{"--s3", "--record-bytes=16", "--lf", "IN", "OUT"}, "s3 bytes=16 lf", {"IN", "OUT"}},
    {{"--count", "IN", "--lf", "--bogus"}, "count", {"IN", "--lf", "--bogus"}},
    {{"--count"}, "count", {}},
    // "--" ends the options and is no answer; a second one is an answer
    {{"--lf", "--", "--count", "OUT"}, "lf", {"--count", "OUT"}},
    {{"--", "--"}, "", {"--"}},
    {{"--"}, "", {}},
    {{"IN", "--", "OUT"}, "", {"IN", "--", "OUT"}},
    // each option
    {{"--s1"}, "s1", {}},
    {{"--s2"}, "s2", {}},
    {{"--s3"}, "s3", {}},
    {{"--record-bytes=1"}, "bytes=1", {}},
    {{"--record-bytes=250"}, "bytes=250", {}},
    {{"--record-bytes=0x20"}, "bytes=32", {}},
    {{"--header"}, "header=[]", {}},
    {{"--header=BOOT 1"}, "header=[BOOT 1]", {}},
    {{"--header=a=b"}, "header=[a=b]", {}},
    {{"--header= ~"}, "header=[ ~]", {}},
    {{"--header=" + std::string(60, 'H')}, "header=[" + std::string(60, 'H') + "]", {}},
    {{"--no-end-mark"}, "no-end-mark", {}},
    {{"--records-only"}, "records-only", {}},
    {{"--offset=0x08000000"}, "offset=134217728", {}},
    {{"--offset=-0x08000000"}, "offset=-134217728", {}},
    {{"--offset=-0xFFFFFFFF"}, "offset=-4294967295", {}},
    {{"--offset=-0"}, "", {}},
    {{"--start=0"}, "start=0", {}},
    {{"--start=0xFFFFFFFF"}, "start=4294967295", {}},
    // numbers: decimal, hexadecimal after 0x or 0X in either case, never octal
    {{"--start=4294967295"}, "start=4294967295", {}},
    {{"--start=010"}, "start=10", {}},
    {{"--start=0X1aB"}, "start=427", {}},
    {{"--start=0x000000001"}, "start=1", {}},
    // a start address that the forced width holds
    {{"--s1", "--start=0xFFFF"}, "s1 start=65535", {}},
    {{"--start=0xFFFFFF", "--s2"}, "s2 start=16777215", {}},
    {{"--s3", "--start=0xFFFFFFFF"}, "s3 start=4294967295", {}},
    // all of them at once
    {{"--s2", "--record-bytes=32", "--header=X", "--count", "--offset=-16", "--start=0x100",
      "--lf", "--no-end-mark", "--records-only", "IN"},
     "s2 bytes=32 header=[X] count offset=-16 start=256 lf no-end-mark records-only",
     {"IN"}},
};

TEST(CommandOptions, WordsTaken) {
  for (const TakenCase& c : kTakenCases) {
    std::string name;
    for (const std::string& word : c.words) name += " [" + word + "]";
    const Result<CommandOptions> read = ParseCommandOptions(c.words);
    ASSERT_TRUE(read) << name << ": " << read.error().message;
    EXPECT_EQ(read->action, CommandAction::kConvert) << name;
    EXPECT_EQ(Describe(read->output), c.options) << name;
    EXPECT_EQ(read->answers, c.answers) << name;
  }
}

struct RefusedCase {
  std::vector<std::string> words;
  std::string message;
};

const std::vector<RefusedCase> kRefusedCases = {
    // unknown, given twice, a value where none is taken or none where one is needed
    {{"-s3", "IN", "OUT"}, "unknown option -s3 (options start with --)"},
    {{"-x", "IN"}, "unknown option -x (options start with --)"},
    {{"-"}, "unknown option - (options start with --)"},
    {{"--lf", "-o", "--bogus"}, "unknown option -o (options start with --)"},
    {{"--bogus", "IN"}, "unknown option \"--bogus\""},
    {{"--S1"}, "unknown option \"--S1\""},
    {{"--record-byte=16"}, "unknown option \"--record-byte=16\""},
    {{"---lf"}, "unknown option \"---lf\""},
    {{"--=1"}, "unknown option \"--=1\""},
    {{"--count", "--count"}, "the option --count is given twice"},
    {{"--header", "--header=X"}, "the option --header is given twice"},
    {{"--offset=1", "--offset=1"}, "the option --offset is given twice"},
    {{"--lf=1"}, "the option --lf takes no value"},
    {{"--no-end-mark="}, "the option --no-end-mark takes no value"},
    {{"--records-only=yes"}, "the option --records-only takes no value"},
    {{"--record-bytes"}, "the option --record-bytes needs a value: --record-bytes=N"},
    {{"--offset"}, "the option --offset needs a value: --offset=N"},
    {{"--start"}, "the option --start needs a value: --start=ADDR"},
    // one width at most
    {{"--s1", "--s3"}, "the options --s1 and --s3 ask for two widths; one at most"},
    {{"--s2", "--s2"}, "the option --s2 is given twice"},
    // numbers
    {{"--record-bytes=0"}, "--record-bytes=0: N is 1 to 250"},
    {{"--record-bytes=251"}, "--record-bytes=251: N is 1 to 250"},
    {{"--record-bytes=0x100000000"}, "--record-bytes=0x100000000: larger than 0xFFFFFFFF"},
    {{"--record-bytes="}, "--record-bytes=: not a number (decimal, or hexadecimal after 0x)"},
    {{"--record-bytes=-16"}, "--record-bytes=-16: not a number (decimal, or hexadecimal after 0x)"},
    {{"--record-bytes=+16"}, "--record-bytes=+16: not a number (decimal, or hexadecimal after 0x)"},
    {{"--record-bytes= 16"}, "--record-bytes= 16: not a number (decimal, or hexadecimal after 0x)"},
    {{"--record-bytes=16k"}, "--record-bytes=16k: not a number (decimal, or hexadecimal after 0x)"},
    {{"--record-bytes=1A"}, "--record-bytes=1A: not a number (decimal, or hexadecimal after 0x)"},
    {{"--start=0x"}, "--start=0x: not a number (decimal, or hexadecimal after 0x)"},
    {{"--start=x10"}, "--start=x10: not a number (decimal, or hexadecimal after 0x)"},
    {{"--start=0x1G"}, "--start=0x1G: not a number (decimal, or hexadecimal after 0x)"},
    {{"--start=0o17"}, "--start=0o17: not a number (decimal, or hexadecimal after 0x)"},
    {{"--start=4294967296"}, "--start=4294967296: larger than 0xFFFFFFFF"},
    {{"--start=0x100000000"}, "--start=0x100000000: larger than 0xFFFFFFFF"},
    {{"--start=-1"}, "--start=-1: an address is not negative"},
    {{"--offset=0x100000000"}, "--offset=0x100000000: larger than 0xFFFFFFFF"},
    {{"--offset=-0x100000000"}, "--offset=-0x100000000: larger than 0xFFFFFFFF"},
    {{"--offset=-"}, "--offset=-: not a number (decimal, or hexadecimal after 0x)"},
    {{"--offset=--1"}, "--offset=--1: not a number (decimal, or hexadecimal after 0x)"},
    // the header's text
    {{"--header="},
     "--header=: no text; --header=TEXT takes 1 to 60 characters, --header alone the output's "
     "name"},
    {{"--header=" + std::string(61, 'H')},
     "--header=" + std::string(61, 'H') + ": the text takes 61 characters; 60 at most"},
    {{"--header=A\tB"},
     "--header=A\tB: the text holds the character 0x09; it takes the characters 0x20 to 0x7E"},
    {{"--header=\x7F"},
     "--header=\x7F: the text holds the character 0x7F; it takes the characters 0x20 to 0x7E"},
    {{"--header=caf\xC3\xA9"},
     "--header=caf\xC3\xA9: the text holds the character 0xC3; it takes the characters 0x20 "
     "to 0x7E"},
    // a start address too wide for the forced width, in either order
    {{"--s1", "--start=0x10000"},
     "--start=0x10000: too wide for --s1, whose addresses end at 0xFFFF"},
    {{"--start=0x1000000", "--s2"},
     "--start=0x1000000: too wide for --s2, whose addresses end at 0xFFFFFF"},
    // the first fault is the one named
    {{"--lf=1", "--bogus"}, "the option --lf takes no value"},
    {{"--s1", "--start=0x10000", "--count=1"}, "the option --count takes no value"},
    // --version does not hide a fault
    {{"--version", "--bogus"}, "unknown option \"--bogus\""},
};

TEST(CommandOptions, WordsRefusedWithTheirFault) {
  for (const RefusedCase& c : kRefusedCases) {
    std::string name;
    for (const std::string& word : c.words) name += " [" + word + "]";
    const Result<CommandOptions> read = ParseCommandOptions(c.words);
    ASSERT_FALSE(read) << name;
    EXPECT_EQ(read.error().message, c.message) << name;
    EXPECT_EQ(read.error().kind, ErrorKind::kFailed) << name;
    EXPECT_TRUE(read.error().file.empty()) << name;
    EXPECT_EQ(read.error().line, 0u) << name;
  }
}

TEST(CommandOptions, HelpAmongTheOptionsShowsTheUsageWhateverElseTheySay) {
  for (const std::vector<std::string>& words :
       {Words({"--help"}), Words({"--s3", "--help", "IN", "OUT"}), Words({"--bogus", "--help"}),
        Words({"--help", "--help"}), Words({"--version", "--help"}),
        Words({"--s1", "--start=0x10000", "--help"})}) {
    const Result<CommandOptions> read = ParseCommandOptions(words);
    ASSERT_TRUE(read) << words[0];
    EXPECT_EQ(read->action, CommandAction::kShowUsage) << words.size();
  }
  // After the first answer, or after "--", it is an answer.
  for (const std::vector<std::string>& words : {Words({"IN", "--help"}), Words({"--", "--help"})}) {
    const Result<CommandOptions> read = ParseCommandOptions(words);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->action, CommandAction::kConvert);
    EXPECT_EQ(read->answers.back(), "--help");
  }
  // A value is a fault, even for --help.
  EXPECT_FALSE(ParseCommandOptions(Words({"--help=x"})));
}

// Where /? asks for the usage (Windows): alone, or where an option may
// stand; first of several words, or after "--" or an answer, it is an answer.
TEST(CommandOptions, SlashQuestionAmongTheOptionsShowsTheUsage) {
  struct Case {
    std::vector<std::string> words;
    bool usage;
  };
  const Case cases[] = {
      {Words({"/?"}), true},
      {Words({"--s3", "/?"}), true},
      {Words({"--s3", "/?", "IN"}), true},
      {Words({"--bogus", "/?"}), true},
      {Words({"/?", "X"}), false},
      {Words({"--", "/?"}), false},
      {Words({"IN", "/?"}), false},
  };
  for (const Case& c : cases) {
    const Result<CommandOptions> read = ParseCommandOptions(c.words, true);
    ASSERT_TRUE(read) << c.words[0] << " " << c.words.size();
    EXPECT_EQ(read->action == CommandAction::kShowUsage, c.usage)
        << c.words[0] << " " << c.words.size();
    if (!c.usage) {
      EXPECT_NE(std::find(read->answers.begin(), read->answers.end(), "/?"), read->answers.end());
    }
  }
  // Where /? is a name like any other, it is an answer wherever it stands.
  const Result<CommandOptions> read = ParseCommandOptions(Words({"--s3", "/?"}));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->answers, Words({"/?"}));
}

TEST(CommandOptions, VersionAmongTheOptionsShowsTheVersion) {
  for (const std::vector<std::string>& words :
       {Words({"--version"}), Words({"--lf", "--version", "IN"})}) {
    const Result<CommandOptions> read = ParseCommandOptions(words);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read->action, CommandAction::kShowVersion);
  }
}

}  // namespace
}  // namespace ostrel

// What a name means: its medium, its host name, and which file it finds.
#include "files/file_names.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>

#include "files/file_system.h"
#include "platform/host_rules.h"
#include "support/file_helpers.h"
#include "support/host_outcomes.h"
#include "support/temp_dir.h"

namespace ostrel {
namespace {

using namespace std::string_literals;
using testing::TempDir;

struct MediumCase {
  std::string name;
  std::optional<std::string> medium;  // none: resBadMedium
};

TEST(FileNames, MediumPrefixes) {
  const MediumCase cases[] = {
      {"DK:FOO.OBJ", "DK "},     {"dk:FOO", "DK "},
      {"Dk:FOO", "DK "},         {"A:FOO.OBJ", "A  "},
      {"z:foo", "Z  "},          {"A :FOO", "A  "},
      {"A\0:FOO"s, "A  "},       {"FOO.OBJ", "DK "},
      {"ABCD:FOO", "DK "},       {"", "DK "},
      {":FOO", std::nullopt},    {"AB:FOO", std::nullopt},
      {"ABC:FOO", std::nullopt}, {"1:FOO", std::nullopt},
      {"D K:FOO", std::nullopt}, {"A-:FOO", std::nullopt},
      {"\0:FOO"s, std::nullopt},
  };
  for (const MediumCase& c : cases) EXPECT_EQ(ResolveMedium(c.name), c.medium) << c.name;
  // "DK" and the 26 drives, in either case.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string medium = {letter, ' ', ' '};
    EXPECT_EQ(ResolveMedium(std::string(1, letter) + ":X"), medium);
    EXPECT_EQ(ResolveMedium(std::string(1, static_cast<char>(letter + 32)) + ":X"), medium);
  }
}

struct HostNameCase {
  std::string name;
  FileResult result;
  std::string hostName;
};

TEST(FileNames, HostNames) {
  const std::string longest(78, 'x');
  const HostNameCase cases[] = {
      {"DK:FOO.OBJ", resOk, "FOO.OBJ"},
      {"DK:MY FILE", resOk, "MY"},
      {"DK:FOO\0JUNK"s, resOk, "FOO"},
      {"DK:DK:FOO.OBJ", resOk, "DK:FOO.OBJ"},
      // Windows takes the backslash as its own separator.
      {"DK:\\DIR\\FOO.OBJ", resOk,
       platform::kBackslashIsASeparator ? "\\DIR\\FOO.OBJ" : "/DIR/FOO.OBJ"},
      {"A:SUB\\IN.OBJ", resOk, platform::kBackslashIsASeparator ? "A:SUB\\IN.OBJ" : "A:SUB/IN.OBJ"},
      {"A:FOO.OBJ", resOk, "A:FOO.OBJ"},
      {"a:foo.OBJ", resOk, "a:foo.OBJ"},
      {"dk:FOO", resOk, "dk:FOO"},
      {"A:MY FILE", resOk, "A:MY FILE"},
      {"DK:", resFailed, ""},
      {"DK: FOO", resFailed, ""},
      {"DK:" + longest, resOk, longest},
      {"DK:" + longest + "x", resFailed, ""},
  };
  for (const HostNameCase& c : cases) {
    std::string hostName;
    EXPECT_EQ(HostNameOf(c.name, hostName), c.result) << c.name;
    if (c.result == resOk) {
      EXPECT_EQ(hostName, c.hostName) << c.name;
    }
  }
}

// A word of the command line keeps its blanks and has no typed name's limit.
TEST(FileNames, HostNamesOfCommandLineWords) {
  const std::string path200(200, 'x');
  const HostNameCase cases[] = {
      {"DK:MY FILE", resOk, "MY FILE"},
      {"DK: FOO", resOk, " FOO"},
      {"DK:" + path200, resOk, path200},
      {"A:MY FILE", resOk, "A:MY FILE"},
      {"DK:", resFailed, ""},
  };
  for (const HostNameCase& c : cases) {
    std::string hostName;
    EXPECT_EQ(HostNameOf(c.name, hostName, NameSource::kCommandLine), c.result) << c.name;
    if (c.result == resOk) {
      EXPECT_EQ(hostName, c.hostName) << c.name;
    }
  }
  // Through the lookup: a name of 200 characters is looked for, not refused.
  const std::string tooLong = "name longer than 78 characters";
  FileRec f;
  FileLookup(f, "DK:" + path200, false, NameSource::kCommandLine);
  EXPECT_FALSE(f.isOpen);
  EXPECT_NE(f.failure->message, tooLong);
  FileLookup(f, "DK:" + path200, false);
  EXPECT_EQ(f.failure->message, tooLong);
}

TEST(FileNames, TheLookupRefusesBadNames) {
  // The errno behind each refusal: 0 where the host was not asked.
  const std::pair<std::string, int> cases[] = {
      {"AB:FOO.OBJ", 0},
      {"1:FOO.OBJ", 0},
      {"DK:", 0},
      {"DK:" + std::string(79, 'x'), ENAMETOOLONG},
  };
  for (const auto& [name, error] : cases) {
    FileRec f;
    FileLookup(f, name, true);
    EXPECT_EQ(testing::Code(f.failure), error) << name;
    EXPECT_FALSE(f.isOpen);
  }
}

// When no file has the exact name, the one that matches with case ignored.
// Windows matches names so itself (tests/platform/host_files_windows_test.cpp),
// and there two names differing only in case are one.
#ifndef _WIN32
TEST(FileNames, CaseIsIgnoredWhenOneFileMatches) {
  TempDir dir;
  dir.Write("in.obj", "lower");
  dir.Write("Two.Obj", "one");
  dir.Write("TWO.OBJ", "two");
  struct Case {
    std::string name;
    bool createIfMissing;
    bool opens;
    std::string opened;  // the file's name in the directory
  } cases[] = {
      {"IN.OBJ", false, true, "in.obj"},
      {"TWO.OBJ", false, true, "TWO.OBJ"},  // the exact name comes first
      {"two.obj", false, false, ""},        // two candidates: none
      {"two.obj", true, true, "two.obj"},   // ... so it is created
  };
  for (const Case& c : cases) {
    FileRec f;
    FileLookup(f, "DK:" + dir.File(c.name), c.createIfMissing);
    EXPECT_EQ(f.isOpen, c.opens) << c.name;
    if (c.opens) {
      EXPECT_EQ(f.hostName, dir.File(c.opened)) << c.name;
    }
    if (f.isOpen) FileClose(f);
  }
  EXPECT_EQ(dir.Read("in.obj"), "lower");
  EXPECT_EQ(dir.Read("two.obj"), "");
}
#endif

}  // namespace
}  // namespace ostrel

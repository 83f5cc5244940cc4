// What a name means: its medium, its host name, and which file it finds.
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>

#include "files/file_system.h"
#include "platform/host_files.h"
#include "support/file_helpers.h"
#include "support/host_outcomes.h"
#include "support/temp_dir.h"

namespace ostrel {
namespace {

using namespace std::string_literals;
using testing::TempDir;

TEST(FileNames, MediumPrefixes) {
  const std::pair<std::string, bool> cases[] = {
      {"DK:FOO.OBJ", true},  {"dk:FOO", true},   {"Dk:FOO", true},    {"A:FOO.OBJ", true},
      {"z:foo", true},       {"A :FOO", true},   {"A\0:FOO"s, true}, {"FOO.OBJ", true},
      {"ABCD:FOO", true},    {":FOO", false},    {"AB:FOO", false},   {"ABC:FOO", false},
      {"1:FOO", false},      {"D K:FOO", false}, {"A-:FOO", false},   {"\0:FOO"s, false},
  };
  for (const auto& [name, known] : cases) EXPECT_EQ(HostNameOf(name).has_value(), known) << name;
  // "DK" and the 26 drives, in either case.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    EXPECT_TRUE(HostNameOf(std::string(1, letter) + ":X"));
    EXPECT_TRUE(HostNameOf(std::string(1, static_cast<char>(letter + 32)) + ":X"));
  }
}

struct HostNameCase {
  std::string name;
  std::optional<std::string> hostName;  // none: refused
};

TEST(FileNames, HostNames) {
  const std::string longest(78, 'x');
  const HostNameCase cases[] = {
      {"DK:FOO.OBJ", "FOO.OBJ"},
      {"DK:MY FILE", "MY"},
      {"DK:FOO\0JUNK"s, "FOO"},
      {"DK:DK:FOO.OBJ", "DK:FOO.OBJ"},
      // Windows takes the backslash as its own separator.
      {"DK:\\DIR\\FOO.OBJ",
       platform::kBackslashIsASeparator ? "\\DIR\\FOO.OBJ" : "/DIR/FOO.OBJ"},
      {"A:SUB\\IN.OBJ", platform::kBackslashIsASeparator ? "A:SUB\\IN.OBJ" : "A:SUB/IN.OBJ"},
      {"A:FOO.OBJ", "A:FOO.OBJ"},
      {"a:foo.OBJ", "a:foo.OBJ"},
      {"dk:FOO", "dk:FOO"},
      {"A:MY FILE", "A:MY FILE"},
      {"DK:", std::nullopt},
      {"DK: FOO", std::nullopt},
      {"DK:" + longest, longest},
      {"DK:" + longest + "x", std::nullopt},
  };
  for (const HostNameCase& c : cases) {
    EXPECT_EQ(HostNameOf(c.name), c.hostName) << c.name;
  }
}

// A word of the command line keeps its blanks and has no typed name's limit.
TEST(FileNames, HostNamesOfCommandLineWords) {
  const std::string path200(200, 'x');
  const HostNameCase cases[] = {
      {"DK:MY FILE", "MY FILE"},
      {"DK: FOO", " FOO"},
      {"DK:" + path200, path200},
      {"A:MY FILE", "A:MY FILE"},
      {"DK:", std::nullopt},
  };
  for (const HostNameCase& c : cases) {
    EXPECT_EQ(HostNameOf(c.name, NameSource::kCommandLine), c.hostName) << c.name;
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

#include "conversion/s_record_reading.h"

#include <gtest/gtest.h>

#include <string_view>

namespace ostrel {
namespace {

TEST(SRecordReading, TellsARightSRecordFromTextThatLooksLikeOne) {
  struct Case {
    std::string_view line;
    bool holds;
  };
  const Case cases[] = {
      {"S00600004844521B", true},           // a header, "HDR"
      {"S107000001020304EE", true},         // data, 16-bit address
      {"S20801000001020304EC", true},       // data, 24-bit address
      {"S30900010000010203047", false},     // an odd number of digits
      {"S5030001FB", true},                 // a count
      {"S9030000FC", true},                 // an end record
      {" \tS9030000FC \t", true},           // blanks around it
      {"s9030000fc", false},                // the type letter is upper case
      {"S9030000FD", false},                // a wrong checksum
      {"S9040000FC", false},                // a count that the digits do not fill
      {"S9010000", false},                  // a count too small for the address
      {"S1070000 notes", false},
      {"SA030000FC", false},
      {"S9", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(HoldsSRecord(c.line), c.holds) << c.line;
}

}  // namespace
}  // namespace ostrel

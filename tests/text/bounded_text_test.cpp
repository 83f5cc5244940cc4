#include "text/bounded_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace ostrel {
namespace {

// Arrays are written as pictures of every position, '~' standing for code 0,
// so a comparison also covers the leftovers after the terminator. Each array
// sits in front of a guard that must survive: nothing may be written past the
// end of the array.
constexpr char kZeroMark = '~';
constexpr std::string_view kGuard = "##";

template <std::size_t N>
class Array {
 public:
  explicit Array(std::string_view picture) {
    EXPECT_EQ(picture.size(), N) << "bad picture \"" << picture << "\"";
    for (std::size_t i = 0; i < N; ++i) {
      store_[i] = i < picture.size() && picture[i] != kZeroMark ? picture[i] : '\0';
    }
    std::copy(kGuard.begin(), kGuard.end(), store_.begin() + N);
  }

  std::span<char> text() { return std::span<char>(store_.data(), N); }

  // The array's picture; anything written past its end is shown after it.
  std::string Picture() const {
    std::string out(store_.begin(), store_.begin() + N);
    for (char& c : out) {
      if (c == '\0') c = kZeroMark;
    }
    const std::string_view past(store_.data() + N, kGuard.size());
    if (past != kGuard) out += " + past the end: " + std::string(past);
    return out;
  }

 private:
  std::array<char, N + kGuard.size()> store_;
};

using Text6 = Array<6>;

TEST(TextLength, StopsAtFirstZeroOrTakesWholeArray) {
  struct Case {
    std::string_view text;
    std::size_t length;
  };
  const Case cases[] = {
      {"ABCD~w", 4},
      {"~BCDEF", 0},
      {"AB~~~~", 2},
      {"ABCDE~", 5},
      {"ABCDEF", 6},  // a full text has no terminator
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Text6 text(c.text);
    EXPECT_EQ(TextLength(text.text()), c.length);
  }
}

// Source given as a C string: its array ends with the terminator.
struct InsertCase {
  std::string_view before;
  std::string_view source;
  std::size_t index;
  std::string_view after;
};

TEST(InsertText, IntoCapacitySixArray) {
  const InsertCase cases[] = {
      {"ABCD~w", "XY", 1, "AXYBCD"},   // result exactly fills the array
      {"ABCD~w", "XYZ", 1, "AXYZBC"},  // D falls off the end
      {"ABCD~w", "XY", 9, "ABCDXY"},   // index past the text appends
      {"ABCD~w", "X", 2, "ABXCD~"},
      {"ABCD~w", "X", 0, "XABCD~"},
      {"ABCD~w", "X", 4, "ABCDX~"},
      {"AB~xyz", "C", 5, "ABC~yz"},       // only the new terminator is written
      {"~bcdef", "XY", 0, "XY~def"},      // into an empty text
      {"ABCD~w", "UVWXYZ", 2, "ABUVWX"},  // the text's tail goes, then the source's
      {"AB~xyz", "UVWXYZ", 0, "UVWXYZ"},  // the source alone fills the array
      // A full text stays full; its last characters fall off.
      {"ABCDEF", "XY", 2, "ABXYCD"},
      {"ABCDEF", "X", 0, "XABCDE"},
      {"ABCDEF", "X", 6, "ABCDEF"},  // at the end of a full text: no room
      {"ABCDEF", "X", 9, "ABCDEF"},
      // An empty source changes nothing, wherever the index points.
      {"ABCD~w", "", 0, "ABCD~w"},
      {"ABCD~w", "", 9, "ABCD~w"},
      {"ABCDEF", "", 9, "ABCDEF"},
  };
  for (const InsertCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "insert \"" << c.source << "\" at " << c.index
                                      << " into " << c.before);
    Text6 text(c.before);
    const std::string source(c.source);
    InsertText(std::span<const char>(source.c_str(), source.size() + 1), text.text(), c.index);
    EXPECT_EQ(text.Picture(), c.after);
  }
}

TEST(InsertText, SourceWithoutTerminatorCountsWhole) {
  // The record head is kept in an array of exactly its four characters.
  const std::array<char, 4> head = {'S', '1', '1', 'B'};
  Text6 text("~bcdef");
  InsertText(head, text.text(), 0);
  EXPECT_EQ(text.Picture(), "S11B~f");

  text = Text6("18~xyz");
  InsertText(head, text.text(), 0);
  EXPECT_EQ(text.Picture(), "S11B18");
}

TEST(DeleteText, InCapacitySixArray) {
  struct Case {
    std::string_view before;
    std::size_t index;
    std::size_t count;
    std::string_view after;
  };
  const Case cases[] = {
      // The moved-from positions keep their old contents.
      {"ABCD~w", 1, 2, "AD~D~w"},
      {"ABCD~w", 0, 1, "BCD~~w"},
      {"ABCD~w", 2, 1, "ABD~~w"},
      // Reaching the end of the text only writes the terminator at the index.
      {"ABCD~w", 1, 5, "A~CD~w"},
      {"ABCD~w", 1, 3, "A~CD~w"},
      {"ABCD~w", 2, 65535, "AB~D~w"},
      {"ABCD~w", 0, 4, "~BCD~w"},
      // At or after the end, or nothing to delete: no change.
      {"ABCD~w", 4, 2, "ABCD~w"},
      {"ABCD~w", 9, 1, "ABCD~w"},
      {"ABCD~w", 1, 0, "ABCD~w"},
      {"~bcdef", 0, 1, "~bcdef"},
      // Inside a full text the terminator lands at C - count.
      {"ABCDEF", 1, 2, "ADEF~F"},
      {"ABCDEF", 0, 3, "DEF~EF"},
      {"ABCDEF", 4, 1, "ABCDF~"},
      {"ABCDEF", 5, 1, "ABCDE~"},
      {"ABCDEF", 2, 9, "AB~DEF"},
      {"ABCDEF", 6, 1, "ABCDEF"},
      {"ABCDEF", 0, 0, "ABCDEF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "delete " << c.count << " at " << c.index << " from "
                                      << c.before);
    Text6 text(c.before);
    DeleteText(text.text(), c.index, c.count);
    EXPECT_EQ(text.Picture(), c.after);
  }
}

}  // namespace
}  // namespace ostrel

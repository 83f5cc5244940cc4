// The bounded-text operations against plain models of their rules: what
// the text becomes, written out position by position, and which leftovers
// behind it must stay as they were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "text/bounded_text.h"

namespace ostrel::fuzz {
namespace bounded_text_model {

using Array = std::vector<char>;

// A full array has no terminator, so the length can equal a.size(); callers test for that before
// they index with it.
inline std::size_t Length(const Array& a) {
  std::size_t length = 0;
  while (length < a.size() && a[length] != '\0') ++length;
  return length;
}

// The text the insert makes, laid over the array as far as it fits.
inline void Insert(const Array& source, Array& a, std::size_t index) {
  const std::size_t n = Length(source);
  // An empty source writes nothing at all, not even a new terminator, so the leftovers stay too.
  if (n == 0) return;
  const std::size_t length = Length(a);
  if (index > length) index = length;
  std::string result(a.begin(), a.begin() + static_cast<long>(index));
  result.append(source.begin(), source.begin() + static_cast<long>(n));
  result.append(a.begin() + static_cast<long>(index), a.begin() + static_cast<long>(length));
  // Whatever runs past the array is lost: "XY" put at 1 into "ABCD" with room for 5 makes
  // "AXYBCD", of which "AXYBC" stays, with no terminator.
  for (std::size_t i = 0; i < a.size() && i < result.size(); ++i) a[i] = result[i];
  if (result.size() < a.size()) a[result.size()] = '\0';
}

inline void Delete(Array& a, std::size_t index, std::size_t count) {
  const std::size_t length = Length(a);
  if (count == 0 || index >= length) return;
  // Written as a subtraction because index + count would wrap for the huge counts Position hands
  // out. Only the terminator is set here; the deleted characters stay behind it.
  if (count >= length - index) {
    a[index] = '\0';
    return;
  }
  std::string result(a.begin(), a.begin() + static_cast<long>(index));
  result.append(a.begin() + static_cast<long>(index + count), a.begin() + static_cast<long>(length));
  for (std::size_t i = 0; i < result.size(); ++i) a[i] = result[i];
  // At least one character went, so the terminator always has room. In an array of 6, deleting 2
  // at 1 from "ABCDE" gives "ADE", a zero, and then the old "E", which must still be there.
  a[result.size()] = '\0';
}

}  // namespace bounded_text_model

namespace bounded_text_detail {

// For messages only: different codes can share a '?', so two pictures may look alike although
// Same, which compares the arrays themselves, found a difference.
inline std::string Picture(const std::vector<char>& a) {
  std::string picture;
  for (char ch : a) {
    const auto code = static_cast<unsigned char>(ch);
    if (code == 0) {
      picture += '~';
    } else if (code < 32 || code > 126) {
      picture += '?';
    } else {
      picture += ch;
    }
  }
  return picture;
}

// Positions and counts: mostly near the text, sometimes far beyond it.
inline std::size_t Position(FuzzInput& in) {
  const std::uint8_t b = in.Byte();
  // The largest index or count there is brings out sums that wrap; the plain values, up to 39,
  // still reach past the longest array used here, 24 characters.
  if (b == 255) return std::numeric_limits<std::size_t>::max();
  if (b == 254) return 0xFFFF;
  return b % 40;
}

inline std::vector<char> Array(FuzzInput& in, std::size_t most) {
  // Never empty, and filled with raw bytes, so a zero may stand anywhere, several times or not at
  // all.
  std::vector<char> a(1 + in.Below(most));
  for (char& ch : a) ch = in.Char();
  return a;
}

inline bool Same(const std::vector<char>& got, const std::vector<char>& want, const char* what) {
  if (got == want) return true;
  return Mismatch(std::string(what) + ": got [" + Picture(got) + "], want [" + Picture(want) + "]");
}

}  // namespace bounded_text_detail

// A text of a random capacity and contents, then a run of operations on
// it; after each one, every position of the array must match the model.
inline bool CheckBoundedText(const std::uint8_t* data, std::size_t size) {
  namespace model = bounded_text_model;
  using namespace bounded_text_detail;
  FuzzInput in(data, size);
  std::vector<char> text = Array(in, 24);
  std::vector<char> want = text;
  if (TextLength(std::span<const char>(text)) != model::Length(want)) {
    return Mismatch("TextLength of [" + Picture(text) + "]");
  }
  for (int step = 0; step < 64 && !in.Empty(); ++step) {
    switch (in.Byte() % 2) {
      case 0: {  // a source of its own, perhaps without a terminator
        const std::vector<char> source = Array(in, 12);
        const std::size_t index = Position(in);
        InsertText(std::span<const char>(source), std::span<char>(text), index);
        model::Insert(source, want, index);
        if (!Same(text, want, ("insert [" + Picture(source) + "] at " + std::to_string(index)).c_str())) {
          return false;
        }
        break;
      }
      default: {
        const std::size_t index = Position(in);
        const std::size_t count = Position(in);
        DeleteText(std::span<char>(text), index, count);
        model::Delete(want, index, count);
        if (!Same(text, want, ("delete " + std::to_string(count) + " at " + std::to_string(index)).c_str())) {
          return false;
        }
        break;
      }
    }
    if (TextLength(std::span<const char>(text)) != model::Length(want)) {
      return Mismatch("TextLength of [" + Picture(text) + "]");
    }
  }
  return true;
}

}  // namespace ostrel::fuzz

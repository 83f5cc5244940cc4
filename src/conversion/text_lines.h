// The lines of a text as the file holds it, and the record on each.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "conversion/hex_record.h"
#include "scans/byte_search.h"
#include "text/line_end.h"

namespace ostrel {

// A line of the text: [start, end) with end at its line end (CR, LF or CR
// LF) or the text's end.
struct Line {
  std::size_t start;
  std::size_t end;
  std::size_t next;  // where the line after it starts: past its line end
};

// Calls visit(line, colon) for each line from the one that starts at `from`,
// colon being npos when the line holds no record, until visit returns false.
// Only the first colon of a line starts a record: the record runs to the
// line end.
template <typename Visit>
void ForEachLine(std::string_view text, Visit&& visit, std::size_t from = 0) {
  const char* base = text.data();
  std::size_t start = from;
  while (start < text.size()) {
    const std::size_t end = start + FindLineEnd(base + start, text.size() - start);
    // Records mostly start their lines; then there is no colon to look for.
    std::size_t colonAt = start;
    if (start == end || base[start] != ':') {
      const void* colon = std::memchr(base + start, ':', end - start);
      colonAt = colon ? static_cast<std::size_t>(static_cast<const char*>(colon) - base)
                      : std::string_view::npos;
    }
    const std::size_t next = end < text.size() ? AfterLineEnd(text, end) : end;
    if (!visit(Line{start, end, next}, colonAt)) return;
    start = next;
  }
}

}  // namespace ostrel

// The lines of a text as the file holds it, and the record on each.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>

#include "conversion/hex_record.h"
#include "scans/byte_search.h"
#include "text/line_end.h"

namespace ostrel {

// [start, end) of a line, end at its line end (CR, LF or CR LF) or the text's.
struct Line {
  std::size_t start;
  std::size_t end;
  std::size_t next;  // past its line end
};

// The line that starts at `start`, and where its record starts: at the
// line's first colon, npos when it has none. The record runs to the line end.
inline std::pair<Line, std::size_t> LineAt(std::string_view text, std::size_t start) {
  const char* base = text.data();
  const std::size_t end = start + FindLineEnd(base + start, text.size() - start);
  // Records mostly start their lines; then there is no colon to look for.
  std::size_t colonAt = start;
  if (start == end || base[start] != ':') {
    const void* colon = std::memchr(base + start, ':', end - start);
    colonAt = colon ? static_cast<std::size_t>(static_cast<const char*>(colon) - base)
                    : std::string_view::npos;
  }
  const std::size_t next = end < text.size() ? AfterLineEnd(text, end) : end;
  return {Line{start, end, next}, colonAt};
}

// Calls visit(line, colon) for each LineAt from `from` on, until visit
// returns false.
template <typename Visit>
void ForEachLine(std::string_view text, Visit&& visit, std::size_t from = 0) {
  for (std::size_t start = from; start < text.size();) {
    const auto [line, colon] = LineAt(text, start);
    if (!visit(line, colon)) return;
    start = line.next;
  }
}

}  // namespace ostrel

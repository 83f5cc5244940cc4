// The lines of a text as the file holds it, the record on each, and the
// data records of a checked text.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>

#include "conversion/address_space.h"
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

// Calls data(address, byteCount, colon, base) for each data record that
// holds bytes, `base` the base in force at it, in the text's order, from
// the line at `from` under `base`, up to the first type 01 record. Returns
// where that record's line starts, or the text's end without one. Meant
// for text the check accepted; on any other it stays inside `text`.
template <typename Data>
std::size_t ForEachDataRecord(std::string_view text, Data&& data, std::size_t from = 0,
                              AddressBase base = {}) {
  // What a record does; false at the end record.
  auto take = [&](const HexRecord& record, std::size_t colon) __attribute__((always_inline)) {
    if (record.type == kDataRecord && record.byteCount > 0) {
      data(base.Base() + RecordAddress(text.substr(colon, 7)), record.byteCount, colon, base);
    } else if (record.type == kSegmentBaseRecord || record.type == kLinearBaseRecord) {
      base.Set(record.type, AddressRecordValue(text.substr(colon, record.Length()), record));
    }
    return record.type != kEndRecord;
  };
  std::size_t start = from;
  bool more = true;
  RecordLine read;
  while (more && start < text.size()) {
    // Mostly a record alone on its line: its count says where the line ends.
    if (AcceptRecordLine<DigitsChecked>(text, start, read)) {
      if (!take(read.record, start)) return start;
      start = read.next;
      continue;
    }
    const auto [line, colon] = LineAt(text, start);
    if (colon != std::string_view::npos) {
      const Result<HexRecord> record = ReadHexRecord(text.substr(colon, line.end - colon));
      more = !record || take(*record, colon);
    }
    if (more) start = line.next;
  }
  return more ? text.size() : start;
}

}  // namespace ostrel

// The record rewriting on arbitrary text, and on well-formed Intel HEX made
// from the fuzz bytes. Any text: the check and the rewriting stay inside it
// (it is held in a buffer of exactly its size, for the address sanitizer).
// Well-formed text: it is accepted without a warning, and its S-records
// decode to the same bytes at the same addresses, with the same start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "conversion/hex_record.h"
#include "conversion/record_rewriting.h"
#include "fuzz/fuzz_input.h"
#include "support/whole_check.h"

namespace ostrel::fuzz {
namespace record_rewriting_model {

// What a file of records loads: each byte with its address, in order, and
// the start address.
struct Image {
  std::vector<std::pair<std::uint32_t, std::uint8_t>> bytes;
  std::uint32_t start = 0;
};

inline std::string Hex(std::uint32_t value, int digits, bool lower) {
  const char* set = lower ? "0123456789abcdef" : "0123456789ABCDEF";
  std::string text(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = set[value & 15];
  return text;
}

inline std::string IntelRecord(unsigned type, std::uint16_t address, const std::vector<std::uint8_t>& data,
                               bool lower) {
  unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFF) + type;
  std::string record = ":" + Hex(static_cast<std::uint32_t>(data.size()), 2, lower) + Hex(address, 4, lower) +
                       Hex(type, 2, lower);
  for (std::uint8_t byte : data) {
    record += Hex(byte, 2, lower);
    sum += byte;
  }
  return record + Hex((256 - sum % 256) % 256, 2, lower);
}

// Records of every kind, kept clear of what is refused on purpose: no data
// record crosses a 64 KiB boundary, none is too long for an S3 record.
inline std::string WellFormed(FuzzInput& in, Image& image) {
  std::string text;
  std::uint32_t base = 0;
  for (int records = 0; records < 48 && !in.Empty(); ++records) {
    const std::uint8_t kind = in.Byte();
    const bool lower = (kind & 0x80) != 0;
    std::vector<std::uint8_t> data;
    switch (kind & 7) {
      case 5: {  // segment base
        const auto value = static_cast<std::uint16_t>(in.Below(65536));
        data = {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
        text += IntelRecord(kSegmentBaseRecord, 0, data, lower);
        base = std::uint32_t{value} << 4;
        break;
      }
      case 6: {  // linear base
        const auto value = static_cast<std::uint16_t>(in.Below(65536));
        data = {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
        text += IntelRecord(kLinearBaseRecord, 0, data, lower);
        base = std::uint32_t{value} << 16;
        break;
      }
      case 7: {  // start, as CS:IP or as 32 bits
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
          data.push_back(in.Byte());
          value = value << 8 | data.back();
        }
        const bool linear = (kind & 8) != 0;
        text += IntelRecord(linear ? kLinearStartRecord : kSegmentStartRecord, 0, data, lower);
        image.start = linear ? value : (value >> 16) * 16 + (value & 0xFFFF);
        break;
      }
      default: {
        const std::uint8_t size = in.Byte();
        const std::size_t count = size < 224 ? size % 33 : size - 5u;  // up to 250
        std::size_t address = in.Below(65536);
        if (address + count > 0x10000) address = 0x10000 - count;
        for (std::size_t i = 0; i < count; ++i) {
          data.push_back(in.Byte());
          image.bytes.emplace_back(base + static_cast<std::uint32_t>(address + i), data.back());
        }
        text += IntelRecord(kDataRecord, static_cast<std::uint16_t>(address), data, lower);
        break;
      }
    }
    text += '\n';
  }
  text += IntelRecord(kEndRecord, 0, {}, false);
  if (in.Byte() & 1) text += '\n';
  return text;
}

inline int Digit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;  // copied digits keep their case
  return -1;
}

inline std::optional<unsigned> Byte(std::string_view text, std::size_t at) {
  if (at + 2 > text.size()) return std::nullopt;
  const int high = Digit(text[at]);
  const int low = Digit(text[at + 1]);
  if (high < 0 || low < 0) return std::nullopt;
  return static_cast<unsigned>(high * 16 + low);
}

// Every line an S1, S2 or S3 record of one width, then the matching S9, S8
// or S7 end record as the last line; each count and checksum right.
inline std::optional<std::string> DecodeS(std::string_view text, Image& image) {
  std::size_t start = 0;
  unsigned width = 0;
  bool ended = false;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (ended) return "a line after the end record";
    if (line.size() < 4 || line[0] != 'S') return "not an S-record: " + std::string(line);
    const auto count = Byte(line, 2);
    if (!count || line.size() != 4 + 2 * std::size_t{*count}) return "bad count: " + std::string(line);
    std::vector<unsigned> bytes;
    unsigned sum = *count;
    for (std::size_t at = 4; at < line.size(); at += 2) {
      const auto byte = Byte(line, at);
      if (!byte) return "bad digits: " + std::string(line);
      bytes.push_back(*byte);
      sum += *byte;
    }
    if (sum % 256 != 255) return "bad checksum: " + std::string(line);
    bytes.pop_back();
    unsigned recordWidth = 0;
    bool endRecord = false;
    switch (line[1]) {
      case '1': recordWidth = 2; break;
      case '2': recordWidth = 3; break;
      case '3': recordWidth = 4; break;
      case '9': recordWidth = 2; endRecord = true; break;
      case '8': recordWidth = 3; endRecord = true; break;
      case '7': recordWidth = 4; endRecord = true; break;
      default: return "unexpected record type: " + std::string(line);
    }
    if (width == 0) width = recordWidth;
    if (recordWidth != width) return "a record of another width: " + std::string(line);
    if (bytes.size() < width) return "no room for the address: " + std::string(line);
    std::uint32_t address = 0;
    for (unsigned i = 0; i < width; ++i) address = address << 8 | bytes[i];
    if (endRecord) {
      if (bytes.size() != width) return "data in the end record: " + std::string(line);
      image.start = address;
      ended = true;
      continue;
    }
    for (std::size_t i = width; i < bytes.size(); ++i) {
      image.bytes.emplace_back(address + static_cast<std::uint32_t>(i - width),
                               static_cast<std::uint8_t>(bytes[i]));
    }
  }
  if (!ended) return "no end record";
  return std::nullopt;
}

class Collect final : public TextSink {
 public:
  void Write(std::string_view chars) override { text.append(chars); }
  std::string text;
};

}  // namespace record_rewriting_model

// The first byte chooses arbitrary text (its '\n' standing for the line
// end) or well-formed records made from the rest.
inline bool CheckRecordRewriting(const std::uint8_t* data, std::size_t size) {
  namespace model = record_rewriting_model;
  FuzzInput in(data, size);
  const bool wellFormed = (in.Byte() & 1) != 0;
  model::Image want;
  std::string source;
  if (wellFormed) {
    source = model::WellFormed(in, want);
  } else {
    source = in.Bytes(size);
    for (char& ch : source) {
      if (ch == '\n') ch = '\n';
    }
  }
  // Exactly the text's size, so a read past it is caught.
  const std::unique_ptr<char[]> held(new char[source.size()]);
  std::copy(source.begin(), source.end(), held.get());
  const std::string_view text(held.get(), source.size());

  // Random records may give bytes twice and start addresses of their own:
  // those warnings are about the input, the others would be about the check.
  int warnings = 0;
  const RecordsChecked checked = testing::CheckWhole(text, [&](const Warning& warning) {
    const std::string_view message = warning.message;
    if (message.find("was given before") == std::string_view::npos &&
        message.find("the last one counts") == std::string_view::npos) {
      ++warnings;
    }
  });
  model::Collect out;
  RewriteRecords(text, out, checked.form);
  if (!wellFormed) return true;

  if (checked.fault) {
    return Mismatch("well-formed text refused at line " + std::to_string(checked.fault->line) +
                    ": " + checked.fault->message);
  }
  if (warnings != 0) return Mismatch("a warning about well-formed text");
  model::Image got;
  if (const auto problem = model::DecodeS(out.text, got)) return Mismatch(*problem);
  if (got.bytes != want.bytes) {
    return Mismatch("the S-records load other bytes: " + std::to_string(got.bytes.size()) +
                    " bytes, want " + std::to_string(want.bytes.size()));
  }
  if (got.start != want.start) {
    return Mismatch("start " + std::to_string(got.start) + ", want " + std::to_string(want.start));
  }
  return true;
}

}  // namespace ostrel::fuzz

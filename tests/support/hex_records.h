// Intel HEX records with the right checksums, for the tests to build their
// inputs from.
#pragma once

#include <string>
#include <vector>

namespace ostrel::testing {

// `value` in `digits` upper-case hexadecimal digits, leading zeros kept.
inline std::string HexDigits(unsigned value, int digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) {
    text[static_cast<std::size_t>(i)] = kHex[value & 15];
  }
  return text;
}

// A record of any type, without a line end.
inline std::string HexRecord(unsigned type, unsigned address, const std::vector<unsigned>& bytes) {
  unsigned sum = static_cast<unsigned>(bytes.size()) + (address >> 8) + (address & 0xFF) + type;
  std::string record = ":";
  record += HexDigits(static_cast<unsigned>(bytes.size()), 2);
  record += HexDigits(address, 4);
  record += HexDigits(type, 2);
  for (unsigned b : bytes) {
    record += HexDigits(b, 2);
    sum += b;
  }
  return record + HexDigits(-sum & 0xFF, 2);
}

// The record with its checksum's last digit changed, so that it is wrong.
inline std::string WithWrongChecksum(std::string record) {
  record.back() = record.back() == '0' ? '1' : '0';
  return record;
}

}  // namespace ostrel::testing

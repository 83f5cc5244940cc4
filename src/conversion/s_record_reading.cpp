#include "conversion/s_record_reading.h"

#include <cstddef>

#include "scans/hex_digits.h"

namespace ostrel {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool HoldsSRecord(std::string_view line) {
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
  if (line.size() < 4 || line[0] != 'S' || line[1] < '0' || line[1] > '9') return false;
  // The address bytes of S0 to S9; S4 is given none of its own.
  static constexpr unsigned kAddressBytes[] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};
  if (Nibble(line[2]) > 15 || Nibble(line[3]) > 15) return false;
  const unsigned count = HexPairValue(line, 2);
  // The count covers the address, the data and the checksum.
  if (count < kAddressBytes[line[1] - '0'] + 1 || line.size() != 4 + 2 * std::size_t{count}) {
    return false;
  }
  unsigned sum = 0;
  if (!SumDigitPairs(line.data() + 2, line.size() - 2, sum)) return false;
  // The checksum is the complement of the sum of the bytes before it.
  return (sum & 0xFF) == 0xFF;
}

}  // namespace ostrel

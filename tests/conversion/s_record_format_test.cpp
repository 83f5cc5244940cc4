/*
 * Checks the text SRecord builds against fixed records, from ones without data to the longest,
 * with a helper that hands over byte arrays as the string view it takes.
 */
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include <gtest/gtest.h>

#include "conversion/s_records.h"

namespace ostrel {
namespace {

std::string Format(char type, std::uint32_t address, unsigned addressBytes,
                   std::span<const std::uint8_t> data) {
  return SRecord(type, address, addressBytes,
                 std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

// Records that objcopy reads without a checksum complaint.
TEST(SRecordFormat, ComputesCountAndChecksum) {
  const std::array<std::uint8_t, 4> data{0x12, 0x34, 0x56, 0x78};
  const std::array<std::uint8_t, 3> hdr{'H', 'D', 'R'};
  EXPECT_EQ(Format('9', 0, 2, {}), "S9030000FC");
  // The count 07 covers two address bytes, four data bytes and the checksum. In hex, 07 through 78
  // add up to 134, and the low byte 34 inverted gives CB.
  EXPECT_EQ(Format('1', 0x0118, 2, data), "S107011812345678CB");
  EXPECT_EQ(Format('3', 0x08000000, 4, data), "S3090800000012345678DA");
  EXPECT_EQ(Format('0', 0, 2, hdr), "S00600004844521B");
  EXPECT_EQ(Format('5', 0x0003, 2, {}), "S5030003F9");
  EXPECT_EQ(Format('7', 0xDEADBEEF, 4, {}), "S705DEADBEEFC2");
}

TEST(SRecordFormat, TakesTheLongestRecord) {
  // 250 data bytes, four address bytes and the checksum make 255, the most a two-digit count can
  // state.
  std::array<std::uint8_t, 250> data{};
  data.fill(0xFF);
  const std::string record = Format('3', 0xFFFFFFFF, 4, data);
  EXPECT_EQ(record.size(), 4 + 2 * 255);
  EXPECT_EQ(record.substr(0, 12), "S3FFFFFFFFFF");
}

}  // namespace
}  // namespace ostrel

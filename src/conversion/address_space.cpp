/*
 * Picks an address width by the highest address and reduces start values to one linear address.
 */
#include "conversion/address_space.h"

namespace ostrel {

AddressWidth WidthFor(std::uint32_t highest) {
  if (highest <= 0xFFFF) return AddressWidth::kS1;
  if (highest <= 0xFFFFFF) return AddressWidth::kS2;
  return AddressWidth::kS3;
}

std::uint32_t StartAddress(unsigned type, std::uint32_t value) {
  if (type == kLinearStartRecord) return value;
  // 0x12340010 gives 0x12340 + 0x10 = 0x12350.
  return (value >> 16) * 16 + (value & 0xFFFF);  // CS x 16 + IP
}

}  // namespace ostrel

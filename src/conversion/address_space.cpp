#include "conversion/address_space.h"

namespace ostrel {

AddressWidth WidthFor(std::uint32_t highest) {
  if (highest <= 0xFFFF) return AddressWidth::kS1;
  if (highest <= 0xFFFFFF) return AddressWidth::kS2;
  return AddressWidth::kS3;
}

std::optional<std::uint32_t> AddressBase::LastAddress(std::uint16_t address, unsigned byteCount,
                                                      std::string& why) const {
  const std::uint32_t span = byteCount == 0 ? 0 : byteCount - 1;
  // Under a segment base some readers wrap the offset at 64 KiB and others
  // run on past it; a record that needs either answer is refused.
  if (segmented_ && address + span > 0xFFFF) {
    why = "data record crosses a 64 KiB boundary under a type 02 segment base";
    return std::nullopt;
  }
  const std::uint64_t last = std::uint64_t{base_} + address + span;
  if (last > 0xFFFFFFFF) {
    why = "data record runs past the 32-bit address space";
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(last);
}

std::uint32_t StartAddress(unsigned type, std::uint32_t value) {
  if (type == kLinearStartRecord) return value;
  return (value >> 16) * 16 + (value & 0xFFFF);  // CS x 16 + IP
}

}  // namespace ostrel

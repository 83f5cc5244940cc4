#include "conversion/s_record_fields.h"

#include <cstring>

#include "conversion/hex_record.h"
#include "text/bounded_text.h"

namespace ostrel {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void PutByteDigits(char* at, unsigned value) { std::memcpy(at, kByteDigits[value & 0xFF].data(), 2); }

// Copies `size` characters, at least 2, in a few fixed-size moves that may
// overlap: a call to memcpy for each record cost more than the copy.
inline void CopyDigits(char* to, const char* from, std::size_t size) {
  if (size >= 16) {
    for (std::size_t at = 0; at + 16 <= size; at += 16) std::memcpy(to + at, from + at, 16);
    std::memcpy(to + size - 16, from + size - 16, 16);
  } else if (size >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + size - 8, from + size - 8, 8);
  } else if (size >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + size - 4, from + size - 4, 4);
  } else {
    std::memcpy(to, from, 2);
    std::memcpy(to + size - 2, from + size - 2, 2);
  }
}

// Computed digits are upper case.
void PutHexDigits(std::span<char> text, std::size_t at, std::uint32_t value, std::size_t digits) {
  for (std::size_t i = digits; i-- > 0; value >>= 4) text[at + i] = kHex[value & 15];
}

// Adds `delta` modulo 256 to the value of the two (checked) digits at `at`.
void AddToDigitPair(std::span<char> text, std::size_t at, unsigned delta) {
  const unsigned value = HexPairValue(std::string_view(text.data(), text.size()), at);
  PutHexDigits(text, at, (value + delta) & 0xFF, 2);
}

unsigned ByteSum(std::uint32_t value, unsigned bytes) {
  unsigned sum = 0;
  for (unsigned i = 0; i < bytes; ++i, value >>= 8) sum += value & 0xFF;
  return sum;
}

// The count covers the address bytes and the checksum byte besides the data.
unsigned CountAdded(AddressWidth width) { return AddressBytes(width) + 1; }

}  // namespace

std::size_t RewriteDataHead(std::span<char> head, const DataHead& form) {
  static constexpr char kTypes[][2] = {{'S', '1'}, {'S', '2'}, {'S', '3'}};
  DeleteText(head, 6, 2);  // the record type goes: "LLAAAA"
  AddToDigitPair(head, 0, CountAdded(form.width));
  // The address digits the record carries stay as they stand when the base
  // leaves them alone, lower case included.
  if ((form.address & 0xFFFF) != form.ownAddress) PutHexDigits(head, 2, form.address & 0xFFFF, 4);
  const std::size_t upperDigits = 2 * (AddressBytes(form.width) - 2);
  if (upperDigits > 0) {
    char upper[4];
    PutHexDigits(upper, 0, form.address >> 16, upperDigits);
    InsertText(std::span<const char>(upper, upperDigits), head, 2);
  }
  InsertText(kTypes[AddressBytes(form.width) - 2], head, 0);
  return TextLength(head);
}

namespace {

// What AdjustChecksum adds to the Intel checksum C. C makes LL + the two
// address bytes + the data sum to -C; the S-record checksum is the ones'
// complement of the count LL + n plus the new address bytes and the same data.
unsigned ChecksumDelta(const DataHead& form) {
  const unsigned n = CountAdded(form.width);
  const unsigned oldAddress = ByteSum(form.ownAddress, 2);
  const unsigned newAddress = ByteSum(form.address, AddressBytes(form.width));
  return (255 - n + oldAddress + 1024 - newAddress) & 0xFF;
}

}  // namespace

void AdjustChecksum(std::span<char> text, std::size_t at, const DataHead& form) {
  AddToDigitPair(text, at, ChecksumDelta(form));
}

void DataRecordWriter::SetBase(std::uint32_t base) {
  base_ = base;
  sharedHead_ = (base & 0xFFFF) == 0;
  countAdded_ = CountAdded(width_);
  if (!sharedHead_) return;
  // The head of a record of no bytes at address 0 under this base; its
  // count and its last four digits are each record's own.
  const DataHead form{width_, base, 0};
  head_.fill('\0');
  std::memcpy(head_.data(), "00000000", kHexHeadLength - 1);
  ownAddressAt_ = RewriteDataHead(head_, form) - 4;
  checksumDelta_ = ChecksumDelta(form);
}

std::size_t DataRecordWriter::Write(std::string_view record, char* out) const {
  const std::size_t digits = record.size() - kHexHeadLength;  // the data and the checksum
  if (!sharedHead_) {
    std::span<char> room(out, record.size() + kHeadGrowth + 1);
    std::memcpy(out, record.data() + 1, kHexHeadLength - 1);
    out[kHexHeadLength - 1] = '\0';
    const std::uint16_t address = RecordAddress(record);
    const DataHead form{width_, base_ + address, address};
    const std::size_t headLength = RewriteDataHead(room.first(kSHeadCapacity), form);
    std::memcpy(out + headLength, record.data() + kHexHeadLength, digits);
    AdjustChecksum(room, headLength + digits - 2, form);
    return headLength + digits;
  }
  // Every head is at most 12 characters and the room at least 16.
  std::memcpy(out, head_.data(), 8);
  PutByteDigits(out + 2, HexPairValue(record, 1) + CountAdded(width_));
  std::memcpy(out + ownAddressAt_, record.data() + 3, 4);
  CopyDigits(out + ownAddressAt_ + 4, record.data() + kHexHeadLength, digits);
  const std::size_t checksumAt = ownAddressAt_ + 4 + digits - 2;
  PutByteDigits(out + checksumAt, HexPairValue(record, record.size() - 2) + checksumDelta_);
  return checksumAt + 2;
}

std::size_t FormatSRecord(char type, std::uint32_t address, unsigned addressBytes,
                          std::span<const std::uint8_t> data, char* out) {
  const unsigned count = addressBytes + static_cast<unsigned>(data.size()) + 1;
  const std::size_t length = 4 + 2 * std::size_t{count};
  std::span<char> chars(out, length);
  chars[0] = 'S';
  chars[1] = type;
  PutHexDigits(chars, 2, count, 2);
  PutHexDigits(chars, 4, address, 2 * addressBytes);
  unsigned sum = count + ByteSum(address, addressBytes);
  char* at = out + 4 + 2 * addressBytes;
  for (const std::uint8_t byte : data) {
    PutByteDigits(at, byte);
    at += 2;
    sum += byte;
  }
  PutByteDigits(at, ~sum & 0xFF);
  return length;
}

EndRecordText MakeEndRecord(const OutputForm& form) {
  static constexpr char kEndTypes[] = {'9', '8', '7'};
  const unsigned bytes = AddressBytes(form.width);
  EndRecordText end;
  end.length = FormatSRecord(kEndTypes[bytes - 2], form.start, bytes, {}, end.chars.data());
  return end;
}

std::size_t RewriteEndRecord(std::span<char> record, const EndRecordText& end) {
  record[0] = '\0';
  InsertText(std::span<const char>(end.chars.data(), end.length), record, 0);
  return TextLength(record);
}

}  // namespace ostrel

#include "conversion/s_records.h"

namespace ostrel {

std::string SRecord(char type, std::uint32_t address, unsigned addressBytes,
                    std::string_view data) {
  std::string record(DataDigitsAt(addressBytes) + 2 * data.size() + 2, '0');
  unsigned sum = 0;
  char* digits = record.data() + DataDigitsAt(addressBytes);
  for (const char c : data) {
    const auto byte = static_cast<unsigned char>(c);
    std::memcpy(digits, kByteDigits[byte].data(), 2);
    digits += 2;
    sum += byte;
  }
  CompleteSRecord(record.data(), type, address, addressBytes, static_cast<unsigned>(data.size()),
                  sum);
  return record;
}

std::string CountRecord(std::uint32_t count) {
  // Two address bytes hold the count up to 65,535; three above.
  return SRecord(count <= 0xFFFF ? '5' : '6', count, count <= 0xFFFF ? 2 : 3, {});
}

std::string EndRecord(const OutputForm& form) {
  return SRecord(RecordType(form.width, true), form.start, AddressBytes(form.width), {});
}

std::string_view LineEndText(LineEnds lineEnds) {
  return lineEnds == LineEnds::kDisk ? "\r\n" : "\n";
}

std::string HeaderLine(std::string_view text, LineEnds lineEnds) {
  return SRecord('0', 0, 2, text.substr(0, kMostHeaderChars)) + std::string(LineEndText(lineEnds));
}

std::string ClosingLines(const OutputForm& form, LineEnds lineEnds, bool lineEnded) {
  std::string lines;
  if (form.hasEndRecord || (!form.count && !form.addEndRecord)) return lines;
  const std::string lineEnd(LineEndText(lineEnds));
  if (!lineEnded) lines += lineEnd;
  if (form.count) lines += CountRecord(*form.count) + lineEnd;
  if (form.addEndRecord) lines += EndRecord(form) + lineEnd;
  return lines;
}

void DataRecordWriter::SetBase(std::uint32_t base) {
  base_ = base;
  sharedHead_ = (base & 0xFFFF) == 0;
  head_ = HeadAt(base);
  ownAddressAt_ = DataDigitsAt(AddressBytes(width_)) - 4;
  countAdded_ = AddressBytes(width_) + 1;
}

std::size_t DataRecordWriter::Write(const char* record, unsigned byteCount, char* out) const {
  std::memcpy(MovedTo(out), record + 1, 10 + 2 * std::size_t{byteCount});
  if (sharedHead_) return PutFields(head_, record + 3, record, byteCount, out);
  const Head head = HeadAt(base_ + RecordAddress({record, 7}), record);
  return PutFields(head, head.chars.data() + ownAddressAt_, record, byteCount, out);
}

DataRecordWriter::Head DataRecordWriter::HeadAt(std::uint32_t address, const char* record) const {
  const unsigned bytes = AddressBytes(width_);
  Head head;
  CompleteSRecord(head.chars.data(), RecordType(width_), address, bytes, 0, 0);
  // An Intel checksum C makes the count, the own address bytes and the data
  // sum to -C. The S-record's complements the same data, the count grown by
  // the address bytes and one, and the new address bytes: it is C plus the
  // checksum of no data at the new address plus the own address bytes,
  // which cancel out of a shared head, whose address leaves them out.
  const std::string_view chars(head.chars.data(), head.chars.size());
  head.checksumDelta = HexPairValue(chars, DataDigitsAt(bytes));
  if (record != nullptr) {
    const std::string_view own(record, 7);
    head.checksumDelta += HexPairValue(own, 3) + HexPairValue(own, 5);
  }
  return head;
}

}  // namespace ostrel

#include "conversion/hex_record.h"

#include <string>
#include <utility>

namespace ostrel {
namespace {

// A fault of the record itself; the check adds its line.
Error RecordFault(std::string message) { return FaultAtLine(0, std::move(message)); }

// Text as it stands in the file, in quotes, for a message; control
// characters would garble the terminal, so they show as their codes.
std::string QuotedText(std::string_view field) {
  std::string text = "\"";
  for (char c : field) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127) {
      text += "\\x" + HexByteText(code);
    } else {
      text += c;
    }
  }
  return text + "\"";
}

bool IsHexPair(std::string_view text, std::size_t at) {
  return (Nibble(text[at]) | Nibble(text[at + 1])) != kNotHex;
}

Error CutShort() { return RecordFault("record ends before its checksum"); }

Error NotTwoDigits(const char* field, std::string_view text) {
  return RecordFault(std::string(field) + ' ' + QuotedText(text) +
                     " is not two hexadecimal digits");
}

}  // namespace

std::string QuotedStart(std::string_view text) {
  if (text.size() <= kMostQuoted) return QuotedText(text);
  std::size_t cut = kMostQuoted;
  // Back to the first byte of a UTF-8 character that the cut would split.
  const auto continues = [&](std::size_t at) {
    return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
  };
  for (int back = 0; back < 3 && cut > 0 && continues(cut); ++back) --cut;
  return QuotedText(text.substr(0, cut)) + "\xE2\x80\xA6";  // U+2026, in UTF-8
}

std::uint32_t AddressRecordValue(std::string_view line, const HexRecord& record) {
  std::uint32_t value = 0;
  for (unsigned i = 0; i < record.byteCount; ++i) {
    value = value << 8 | HexPairValue(line, 9 + 2 * i);
  }
  return value;
}

Result<HexRecord> ReadHexRecord(std::string_view line) {
  // Cheapest first.
  HexRecord record;
  if (line.size() < 3) return CutShort();
  if (!IsHexPair(line, 1)) return NotTwoDigits("byte count", line.substr(1, 2));
  if (line.size() < 9) return CutShort();
  if (!IsHexPair(line, 7)) return NotTwoDigits("record type", line.substr(7, 2));

  record.byteCount = HexPairValue(line, 1);
  record.type = HexPairValue(line, 7);
  if (record.type >= 0x0A && record.type <= 0x0D) {
    // Types 0A to 0D belong to files that hold images for several boards:
    // keeping only the data records would quietly pick one board's image.
    return RecordFault("record type " + HexByteText(record.type) +
                       ": a file with images for several boards; split it into one file per "
                       "board first");
  }
  if (record.type > kLinearStartRecord) {
    return RecordFault("unknown record type " + HexByteText(record.type));
  }
  // Any other size of an address record's value would be guessed at.
  if (record.type >= kSegmentBaseRecord && record.byteCount != AddressRecordBytes(record.type)) {
    static constexpr const char* kNames[] = {"extended segment address", "start segment address",
                                             "extended linear address", "start linear address"};
    return RecordFault("record type " + HexByteText(record.type) + " (" +
                       kNames[record.type - kSegmentBaseRecord] + ") needs " +
                       std::to_string(AddressRecordBytes(record.type)) + " data bytes, not " +
                       std::to_string(record.byteCount));
  }
  if (line.size() < record.Length()) return CutShort();
  if (!IsHexPair(line, record.ChecksumAt())) {
    return NotTwoDigits("checksum", line.substr(record.ChecksumAt(), 2));
  }
  // The pairs from the address to the last data byte are summed in one
  // pass; only when a non-digit is among them are the fields looked at one
  // by one.
  const std::size_t end = record.ChecksumAt();
  unsigned sum = record.byteCount;
  if (!SumDigitPairs(line.data() + 3, end - 3, sum)) [[unlikely]] {
    if (!IsHexPair(line, 3) || !IsHexPair(line, 5)) {
      return RecordFault("address " + QuotedText(line.substr(3, 4)) +
                         " is not four hexadecimal digits");
    }
    for (std::size_t at = 9; at < end; at += 2) {
      if (!IsHexPair(line, at)) {
        return RecordFault("data byte " + std::to_string((at - 9) / 2 + 1) + ' ' +
                           QuotedText(line.substr(at, 2)) + " is not two hexadecimal digits");
      }
    }
  }
  record.expectedChecksum = static_cast<std::uint8_t>(-sum);
  return record;
}

}  // namespace ostrel

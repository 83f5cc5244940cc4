// The check pass: every record is looked at once before anything is written.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "conversion/hex_record.h"
#include "conversion/record_rewriting.h"
#include "conversion/text_lines.h"

namespace ostrel {
namespace {

// The first data record longer than a width allows; the width is known
// only once every record has been seen.
struct FirstTooLong {
  std::size_t line = 0;
  unsigned byteCount = 0;

  void Note(std::size_t lineNumber, unsigned count, AddressWidth width) {
    if (line == 0 && count > MaxDataBytes(width)) {
      line = lineNumber;
      byteCount = count;
    }
  }
  std::optional<LineFault> Fault(AddressWidth width) const {
    if (line == 0) return std::nullopt;
    const char* type = width == AddressWidth::kS2 ? "S2" : "S3";
    return LineFault{line, "data record of " + std::to_string(byteCount) +
                               " bytes does not fit an " + type + " record (" +
                               std::to_string(MaxDataBytes(width)) + " at most)"};
  }
};

}  // namespace

RecordsChecked ExamineRecords(std::string_view text,
                              const std::function<void(const LineFault&)>& warn) {
  const void* zero = std::memchr(text.data(), '\0', text.size());
  const std::size_t zeroAt = zero
      ? static_cast<std::size_t>(static_cast<const char*>(zero) - text.data())
      : text.size();

  RecordsChecked checked;
  AddressBase base;
  std::uint32_t highest = 0;
  std::uint32_t start = 0;
  FirstTooLong tooLongForS2;
  FirstTooLong tooLongForS3;
  std::size_t lineNumber = 0;
  ForEachLine(text, [&](Line line, std::size_t colon) {
    ++lineNumber;
    if (zeroAt < line.end) {
      checked.fault = LineFault{lineNumber, "byte with code 0 in the text"};
      return false;
    }
    if (colon == std::string_view::npos) return true;
    const std::string_view recordText = text.substr(colon, line.end - colon);
    HexRecord record;
    std::uint8_t expected = 0;
    auto problem = LocateHexRecord(recordText, record);
    if (!problem) problem = VerifyHexDigits(recordText, record, expected);
    if (problem) {
      checked.fault = LineFault{lineNumber, std::move(problem->message)};
      return false;
    }
    const std::uint8_t carried = HexPairValue(recordText, record.ChecksumAt());
    if (carried != expected) {
      warn(LineFault{lineNumber, "checksum " + HexByteText(carried) +
                                     " does not match the record (" + HexByteText(expected) +
                                     " expected)"});
    }
    switch (record.type) {
      case kDataRecord: {
        std::string why;
        const auto last = base.LastAddress(RecordAddress(recordText), record.byteCount, why);
        if (!last) {
          checked.fault = LineFault{lineNumber, std::move(why)};
          return false;
        }
        highest = std::max(highest, *last);
        tooLongForS2.Note(lineNumber, record.byteCount, AddressWidth::kS2);
        tooLongForS3.Note(lineNumber, record.byteCount, AddressWidth::kS3);
        break;
      }
      case kSegmentBaseRecord:
      case kLinearBaseRecord:
        base.Set(record.type, AddressRecordValue(recordText, record));
        break;
      case kSegmentStartRecord:
      case kLinearStartRecord:
        start = StartAddress(record.type, AddressRecordValue(recordText, record));
        break;
      default:
        break;
    }
    return true;
  });
  if (checked.fault) return checked;

  checked.form.width = WidthFor(std::max(highest, start));
  checked.form.start = start;
  if (checked.form.width == AddressWidth::kS2) checked.fault = tooLongForS2.Fault(AddressWidth::kS2);
  if (checked.form.width == AddressWidth::kS3) checked.fault = tooLongForS3.Fault(AddressWidth::kS3);
  return checked;
}

std::optional<LineFault> CheckRecords(std::string_view text,
                                      const std::function<void(const LineFault&)>& warn) {
  return ExamineRecords(text, warn).fault;
}

}  // namespace ostrel

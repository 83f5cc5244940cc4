// The check pass: every record is looked at once before anything is written.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "conversion/hex_record.h"
#include "conversion/record_rewriting.h"
#include "conversion/text_lines.h"

namespace ostrel {

std::optional<LineFault> RecordChecker::TooLong(AddressWidth width) const {
  const FirstTooLong& first =
      width == AddressWidth::kS2 ? state_.tooLongForS2 : state_.tooLongForS3;
  if (width == AddressWidth::kS1 || first.line == 0) return std::nullopt;
  const char* type = width == AddressWidth::kS2 ? "S2" : "S3";
  return LineFault{first.line, "data record of " + std::to_string(first.byteCount) +
                                   " bytes does not fit an " + type + " record (" +
                                   std::to_string(MaxDataBytes(width)) + " at most)"};
}

void RecordChecker::Examine(std::string_view text, bool complete,
                            const std::function<void(const LineFault&)>& warn) {
  if (fault_) return;
  State s = state_;
  std::string_view lines = text;
  if (!complete) {
    // Only lines that are ended: the rest of the last one is still to come.
    const std::size_t lastEnd = lines.rfind(kEolChar);
    if (lastEnd == std::string_view::npos || lastEnd < s.next) {
      state_ = s;
      return;
    }
    lines = lines.substr(0, lastEnd + 1);
  }
  auto refuse = [&](std::string message) {
    fault_ = LineFault{s.lineNumber, std::move(message)};
    return false;
  };
  auto holdsZero = [&](std::size_t from, std::size_t to) {
    return from < to && std::memchr(lines.data() + from, '\0', to - from) != nullptr;
  };
  const char* const kZeroFault = "byte with code 0 in the text";
  // Inlined, so that the state stays in registers from line to line.
  ForEachLine(
      lines,
      [&](Line line, std::size_t colon) __attribute__((always_inline)) {
        s.next = line.end + 1;
        ++s.lineNumber;
        // A code 0 anywhere in a line refuses it before its record is looked
        // at. A record that is right is all digits, so only what stands
        // around it is searched then.
        if (colon == std::string_view::npos) {
          return holdsZero(line.start, line.end) ? refuse(kZeroFault) : true;
        }
        const std::string_view recordText = lines.substr(colon, line.end - colon);
        HexRecord record;
        std::uint8_t expected = 0;
        if (AcceptHexRecord(recordText, record, expected)) [[likely]] {
          if (holdsZero(line.start, colon) || holdsZero(colon + record.Length(), line.end)) {
            return refuse(kZeroFault);
          }
        } else {
          if (holdsZero(line.start, line.end)) return refuse(kZeroFault);
          auto problem = LocateHexRecord(recordText, record);
          if (!problem) problem = VerifyHexDigits(recordText, record, expected);
          if (problem) return refuse(std::move(problem->message));
        }
        const std::uint8_t carried = HexPairValue(recordText, record.ChecksumAt());
        if (carried != expected) {
          warn(LineFault{s.lineNumber, "checksum " + HexByteText(carried) +
                                           " does not match the record (" +
                                           HexByteText(expected) + " expected)"});
        }
        switch (record.type) {
          case kDataRecord: {
            std::string why;
            const auto last = s.base.LastAddress(RecordAddress(recordText), record.byteCount, why);
            if (!last) return refuse(std::move(why));
            s.highest = std::max(s.highest, *last);
            if (record.byteCount > MaxDataBytes(AddressWidth::kS3)) [[unlikely]] {
              s.tooLongForS2.Note(s.lineNumber, record.byteCount, AddressWidth::kS2);
              s.tooLongForS3.Note(s.lineNumber, record.byteCount, AddressWidth::kS3);
            }
            break;
          }
          case kSegmentBaseRecord:
          case kLinearBaseRecord:
            s.base.Set(record.type, AddressRecordValue(recordText, record));
            break;
          case kSegmentStartRecord:
          case kLinearStartRecord:
            s.start = StartAddress(record.type, AddressRecordValue(recordText, record));
            break;
          default:
            break;
        }
        return true;
      },
      s.next);
  state_ = s;
}

RecordsChecked RecordChecker::Result() const {
  RecordsChecked checked;
  if (fault_) {
    checked.fault = fault_;
    return checked;
  }
  checked.form.width = WidthFor(std::max(state_.highest, state_.start));
  checked.form.start = state_.start;
  checked.fault = TooLong(checked.form.width);
  return checked;
}

RecordsChecked ExamineRecords(std::string_view text,
                              const std::function<void(const LineFault&)>& warn) {
  RecordChecker checker;
  checker.Examine(text, true, warn);
  return checker.Result();
}

std::optional<LineFault> CheckRecords(std::string_view text,
                                      const std::function<void(const LineFault&)>& warn) {
  return ExamineRecords(text, warn).fault;
}

}  // namespace ostrel

#include "conversion/added_records.h"

#include <array>
#include <span>

#include "conversion/s_record_fields.h"

namespace ostrel {

std::size_t FormatCountRecord(std::uint32_t count, char* out) {
  // Two address bytes hold the count up to 65,535; three above.
  return FormatSRecord(count <= 0xFFFF ? '5' : '6', count, count <= 0xFFFF ? 2 : 3, {}, out);
}

std::string_view LineEndText(LineEnds lineEnds) {
  return lineEnds == LineEnds::kDisk ? "\r\n" : "\n";
}

std::string HeaderLine(std::string_view text, LineEnds lineEnds) {
  text = text.substr(0, kMostHeaderChars);
  std::array<char, kLongestSRecord> record{};
  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(text.data()),
                                           text.size());
  const std::size_t length = FormatSRecord('0', 0, 2, data, record.data());
  return std::string(record.data(), length) + std::string(LineEndText(lineEnds));
}

std::string ClosingLines(const OutputForm& form, LineEnds lineEnds, bool lineEnded) {
  std::string lines;
  if (form.hasEndRecord || (!form.count && !form.addEndRecord)) return lines;
  const std::string_view lineEnd = LineEndText(lineEnds);
  if (!lineEnded) lines += lineEnd;
  std::array<char, kLongestSRecord> record{};
  if (form.count) {
    lines.append(record.data(), FormatCountRecord(*form.count, record.data()));
    lines += lineEnd;
  }
  if (form.addEndRecord) {
    const EndRecordText end = MakeEndRecord(form);
    lines.append(end.chars.data(), end.length);
    lines += lineEnd;
  }
  return lines;
}

}  // namespace ostrel

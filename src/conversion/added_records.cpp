/*
 * Builds each added record as text through SRecord, which gets the type digit, the address field,
 * its width in bytes and the data. ClosingLines joins the count and end records in that order.
 */
#include "conversion/added_records.h"

#include "conversion/s_record_fields.h"

namespace ostrel {

std::string CountRecord(std::uint32_t count) {
  // Two address bytes hold the count up to 65,535; three above.
  return SRecord(count <= 0xFFFF ? '5' : '6', count, count <= 0xFFFF ? 2 : 3, {});
}

std::string EndRecord(const OutputForm& form) {
  const unsigned bytes = AddressBytes(form.width);
  // Two, three and four address bytes give '9', '8' and '7'.
  return SRecord(static_cast<char>('9' - (bytes - 2)), form.start, bytes, {});
}

std::string_view LineEndText(LineEnds lineEnds) {
  return lineEnds == LineEnds::kDisk ? "\r\n" : "\n";
}

std::string HeaderLine(std::string_view text, LineEnds lineEnds) {
  return SRecord('0', 0, 2, text.substr(0, kMostHeaderChars)) + std::string(LineEndText(lineEnds));
}

std::string ClosingLines(const OutputForm& form, LineEnds lineEnds, bool lineEnded) {
  std::string lines;
  // A text with its own end record gets nothing here, not even the count, whose place is before
  // that record.
  if (form.hasEndRecord || (!form.count && !form.addEndRecord)) return lines;
  const std::string lineEnd(LineEndText(lineEnds));
  if (!lineEnded) lines += lineEnd;
  if (form.count) lines += CountRecord(*form.count) + lineEnd;
  if (form.addEndRecord) lines += EndRecord(form) + lineEnd;
  return lines;
}

}  // namespace ostrel

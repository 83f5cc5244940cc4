// Intel HEX text to Motorola S-records. Data records become S1, S2 or S3
// records, one width for the whole file; a type 01 record becomes the
// matching end record S9, S8 or S7 with the start address. Address records
// (types 02 to 05) leave no line behind; every other line, and whatever
// stands before a record's colon, passes through.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "conversion/address_space.h"
#include "conversion/diagnostic.h"

namespace ostrel {

// Receives the converted text piece by piece, in order.
class TextSink {
 public:
  virtual ~TextSink() = default;
  virtual void Write(std::string_view chars) = 0;
};

struct RecordsChecked {
  std::optional<LineFault> fault;
  OutputForm form;  // what the rewriting needs; only without a fault
};

// Looks at every record before anything is written: finds the first record
// that cannot be converted faithfully, or a byte with code 0, which would
// cut the text short, and chooses the width that holds every data address
// and the start address. Records whose checksum does not match their bytes
// go to `warn` and are still converted.
RecordsChecked ExamineRecords(std::string_view text,
                              const std::function<void(const LineFault&)>& warn);

// ExamineRecords for a caller that needs only the verdict.
std::optional<LineFault> CheckRecords(std::string_view text,
                                      const std::function<void(const LineFault&)>& warn);

// Converts `text` into `out` in the form ExamineRecords chose. Each record is
// rewritten on its own, so the time is linear in the text's length. Meant
// for text that ExamineRecords accepted, whose records it does not check
// again; on any other text it still stays inside its buffers, and a line
// too short for the record its count claims passes through unchanged.
void RewriteRecords(std::string_view text, TextSink& out, const OutputForm& form = {});

}  // namespace ostrel

// Intel HEX text to Motorola S-records. A type 00 record becomes an S1
// record, a type 01 record the end record "S9030000FC"; every other line,
// and whatever stands before a record's colon, passes through.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "conversion/diagnostic.h"

namespace ostrel {

// Receives the converted text piece by piece, in order.
class TextSink {
 public:
  virtual ~TextSink() = default;
  virtual void Write(std::string_view chars) = 0;
};

// Looks at every record before anything is written: returns the first
// record that cannot be converted faithfully, or a byte with code 0, which
// would cut the text short. Records whose checksum does not match their
// bytes go to `warn` and are still converted.
std::optional<LineFault> CheckRecords(std::string_view text,
                                      const std::function<void(const LineFault&)>& warn);

// Converts `text` into `out`. Each record is rewritten on its own, so the
// time is linear in the text's length. Meant for text that CheckRecords
// accepted; a record it would refuse passes through unchanged.
void RewriteRecords(std::string_view text, TextSink& out);

}  // namespace ostrel

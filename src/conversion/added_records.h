// The records that the output options add to the converted ones: the S0
// header before them, the S5 or S6 record that counts the data records,
// and the end record written after a text that has none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/address_space.h"
#include "conversion/output_options.h"
#include "conversion/record_rewriting.h"

namespace ostrel {

// The most data records an S6 record counts, in its three bytes.
inline constexpr std::size_t kMostCountedRecords = 0xFFFFFF;

// The S5 or S6 record counting `count` records.
std::string CountRecord(std::uint32_t count);

// The end record of the form's width, S9, S8 or S7, with its start address.
std::string EndRecord(const OutputForm& form);

std::string_view LineEndText(LineEnds lineEnds);

// The S0 record with `text` as its data, cut to kMostHeaderChars, at the
// address 0000 in every width, and its line end.
std::string HeaderLine(std::string_view text, LineEnds lineEnds);

// The lines that end an output whose text has no end record: the count
// record when `form` wants one, then the end record when it adds one.
// `lineEnded`: the output so far is empty or ends with a line end; if not,
// one comes first. Empty when nothing is added.
std::string ClosingLines(const OutputForm& form, LineEnds lineEnds, bool lineEnded);

}  // namespace ostrel

// A Motorola S-record read back, to tell an input that was converted
// already from one that is no record file at all.
#pragma once

#include <string_view>

namespace ostrel {

// Whether `line` (without its line end) holds one S-record, S0 to S9, with
// blanks and tabs at most around it: its count of bytes matches its
// digits, at least the address of its type, and its checksum is right.
bool HoldsSRecord(std::string_view line);

}  // namespace ostrel

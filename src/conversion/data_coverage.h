// Which addresses the data records gave so far, for finding bytes that a
// later record gives again. Files whose records come in address order need
// only the highest address so far; the set of addresses is built only when
// a record goes back below it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string_view>

namespace ostrel {

// Disjoint runs of addresses, each [first, end), runs that touch merged.
class CoveredAddresses {
 public:
  // Adds [first, last] and returns nothing, or the lowest address in it that
  // was given already; then the set is left as it was.
  std::optional<std::uint32_t> Add(std::uint32_t first, std::uint32_t last);
  void Clear() { runs_.clear(); }

 private:
  std::map<std::uint64_t, std::uint64_t> runs_;  // first -> end
};

// Calls visit(line, first, last) for each data record with bytes in
// `checked`, text that the check pass accepted, under the base in force at
// the record; lines are counted from 1.
void ForEachDataRecord(std::string_view checked,
                       const std::function<void(std::size_t, std::uint32_t, std::uint32_t)>& visit);

}  // namespace ostrel

// The check of a text held whole in memory, looked at in one go.
#pragma once

#include <functional>
#include <string_view>

#include "conversion/record_rewriting.h"

namespace ostrel::testing {

inline RecordsChecked CheckWhole(std::string_view text,
                                 const std::function<void(const Warning&)>& warn,
                                 const OutputOptions& options = {}) {
  RecordChecker checker(options);
  checker.Examine(text, true, warn);
  return checker.Result();
}

}  // namespace ostrel::testing

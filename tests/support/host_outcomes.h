// What a host call answered, as the errno value of its failure: 0 when it
// succeeded.
#pragma once

#include <optional>

#include "interfaces/error.h"

namespace ostrel::testing {

inline int Code(const std::optional<Error>& failure) { return failure ? failure->code : 0; }

template <typename T>
int Code(const Result<T>& result) {
  return result ? 0 : result.error().code;
}

}  // namespace ostrel::testing

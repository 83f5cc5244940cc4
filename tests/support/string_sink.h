// A sink that keeps all the converted text it is handed, for the tests to
// compare.
#pragma once

#include <string>
#include <string_view>

#include "conversion/record_rewriting.h"

namespace ostrel::testing {

class StringSink final : public TextSink {
 public:
  void Write(std::string_view chars) override { text.append(chars); }
  std::string text;
};

}  // namespace ostrel::testing

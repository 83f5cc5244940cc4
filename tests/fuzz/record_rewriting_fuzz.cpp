/*
 * A false result becomes an abort, which libFuzzer records as a crash.
 */
#include <cstdlib>

#include "fuzz/record_rewriting_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!ostrel::fuzz::CheckRecordRewriting(data, size)) std::abort();
  return 0;
}

/*
 * Feeds each input to CheckNameEntry; a mismatch aborts, which libFuzzer reports.
 */
#include <cstdlib>

#include "fuzz/name_entry_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!ostrel::fuzz::CheckNameEntry(data, size)) std::abort();
  return 0;
}

/*
 * Feeds each input to CheckBoundedText; a mismatch aborts, which libFuzzer reports.
 */
#include <cstdlib>

#include "fuzz/bounded_text_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!ostrel::fuzz::CheckBoundedText(data, size)) std::abort();
  return 0;
}

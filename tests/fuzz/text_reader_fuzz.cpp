/*
 * Aborts when the check returns false, so libFuzzer keeps the input.
 */
#include <cstdlib>

#include "fuzz/text_reader_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!ostrel::fuzz::CheckTextReader(data, size)) std::abort();
  return 0;
}

/*
 * Aborts when the pipeline check fails, so libFuzzer reports the input.
 */
#include <cstdlib>

#include "fuzz/pipeline_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!ostrel::fuzz::CheckPipelineWithOptions(data, size)) std::abort();
  return 0;
}

// One conversion, from the input dialogue to the closed output file.
#pragma once

#include <cstddef>
#include <optional>

#include "conversion/output_options.h"
#include "interfaces/char_streams.h"
#include "interfaces/error.h"
#include "run/worker_pool.h"

namespace ostrel {

// A text this large is checked and rewritten with helpers; on a smaller
// one they cost more to start than they save.
inline constexpr std::size_t kLeastTextForHelpers = std::size_t{4} << 20;

// Asks for the input file and reads it, checks its records, asks for the
// output file and writes the converted text. An input that cannot be
// converted is refused before the output dialogue, so no output is made
// or changed. Returns the error that ended the run; warnings go to
// `warnings` as they are found.
std::optional<Error> RunConversion(CharStreams& streams, MessageSink& warnings, WorkerPool& pool,
                                   const OutputOptions& options = {});

}  // namespace ostrel

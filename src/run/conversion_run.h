// One conversion, from the input dialogue to the closed output file.
#pragma once

#include <optional>

#include "interfaces/char_streams.h"
#include "interfaces/diagnostic.h"

namespace ostrel {

// Asks for the input file and reads it whole, checks its records, asks for
// the output file, and writes the converted text. An input that cannot be
// converted is refused before the output dialogue, so no output file is
// created or changed. Returns the error that ended the run, if any;
// warnings go to `diagnostics` as they are found.
std::optional<Diagnostic> RunConversion(CharStreams& streams, DiagnosticSink& diagnostics);

}  // namespace ostrel

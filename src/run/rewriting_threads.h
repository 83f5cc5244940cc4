// The rewrite pass on helper threads, while this thread writes.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "conversion/record_rewriting.h"
#include "interfaces/text_piece.h"
#include "run/helper_thread.h"

namespace ostrel {

// Thrown where the writing of the text stops for a signal that ends the
// run; the output is then abandoned, not finished.
struct WritingStopped {};

// Cuts `text` at the points the check pass left into shares of about
// `shareSize` characters or more, has `threads` helper threads rewrite them
// side by side, each into memory of its own, and hands what they made to
// `sink` on the calling thread, in order and in pieces of at most
// kTextPieceSize: what one RewriteRecords over the whole text would hand
// it. What `sink` throws is thrown here, and so is what a helper threw. A
// wait for the helpers throws WritingStopped when a signal ends the run
// meanwhile. With no thread to be had the text is rewritten here, straight
// into `sink`.
void RewriteOnThreads(std::string_view text, std::span<const ResumePoint> points,
                      const OutputForm& form, LineEnds lineEnds, TextSink& sink, int threads,
                      std::size_t shareSize = kTextPieceSize);

}  // namespace ostrel

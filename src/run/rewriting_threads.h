// The rewrite pass on helper threads, while this thread writes.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "conversion/record_rewriting.h"
#include "interfaces/text_piece.h"
#include "run/worker_pool.h"

namespace ostrel {

// The share size the run asks for: writes of most of a MiB cost the system
// less for each byte than writes of a quarter of one, as each write does
// some bookkeeping of its own on the file.
inline constexpr std::size_t kRewriteShareSize = std::size_t{768} << 10;

// Cuts `text` at the points the check pass left into shares of about
// `shareSize` characters or more, and has `threads` helper threads rewrite
// them side by side from the start, each into memory of its own: so the
// first shares are ready before the output is, and memory for a few shares
// is all they hold while they wait for it, had as the texts need it and
// reused from share to share.
// WriteTo then hands what they made to `sink` on the calling thread, in
// order, each share's text in one piece: the text that one RewriteRecords
// over the whole text would hand it. What `sink` throws is thrown there,
// and a helper's running out of memory as bad_alloc. WriteTo stops short, with false, once the
// sink stops, or when a signal that ends the run comes while it waits for
// the helpers. With no thread to be had the text is rewritten in WriteTo,
// straight into `sink`.
class RewritingThreads {
 public:
  RewritingThreads(std::string_view text, std::span<const ResumePoint> points,
                   const OutputForm& form, LineEnds lineEnds, WorkerPool& pool, int threads,
                   std::size_t shareSize = kRewriteShareSize);

  // Makes the text of share `share` into `sink`; called for each share
  // once, from any thread.
  using ShareMaker = std::function<void(std::size_t share, TextSink& sink)>;
  // The same for `shares` shares whose texts `make` makes: WriteTo hands
  // them to its sink in order. Without helpers each is made in WriteTo,
  // straight into the sink.
  RewritingThreads(std::size_t shares, ShareMaker make, WorkerPool& pool, int threads);
  ~RewritingThreads();  // ends the helpers; their running out of memory is lost
  RewritingThreads(const RewritingThreads&) = delete;
  RewritingThreads& operator=(const RewritingThreads&) = delete;

  bool WriteTo(TextSink& sink);

 private:
  class Rewriting;
  // The helpers for shares_ shares of make_, when there are any.
  void Start(WorkerPool& pool, int threads);
  std::size_t shares_ = 1;
  ShareMaker make_;
  std::unique_ptr<Rewriting> rewriting_;  // null without helpers
};

}  // namespace ostrel

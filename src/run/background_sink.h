// Writing the converted text while the rest is still being converted.
#pragma once

#include <cstddef>
#include <deque>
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

// Hands the text to `inner` on a second thread, so that converting and
// writing run side by side. The text reaches `inner` in order, in pieces of
// at most kTextPieceSize. Without a thread to be had, or wanted, it is written
// at once.
// `inner` must not be used by anyone else until Finish returns.
class BackgroundSink final : public TextSink {
 public:
  BackgroundSink(TextSink& inner, bool threadWanted);
  ~BackgroundSink() override;  // ends the thread; what `inner` threw is lost
  BackgroundSink(const BackgroundSink&) = delete;
  BackgroundSink& operator=(const BackgroundSink&) = delete;

  // What `inner` threw on the thread is thrown here, by the next Write or by
  // Finish; the text after it is dropped. A Write that waits for the thread
  // throws WritingStopped when a signal ends the run meanwhile.
  void Write(std::string_view chars) override;
  // One of the thread's pieces, while the thread runs; a Write from its
  // start hands it over as it stands. Waits for a piece as Write does, and
  // throws as Write does.
  std::span<char> LendPiece() override;

  // Returns once `inner` has been handed everything written so far, and
  // ends the thread.
  void Finish();

 private:
  struct Piece {
    std::vector<char> chars;
    std::size_t length = 0;
  };
  void WriteInBackground();
  // Waits for a free piece, or for the thread's end, which throws what
  // `inner` threw; null once the thread has ended.
  Piece* FreePiece();

  TextSink& inner_;
  std::vector<Piece> pieces_;
  std::deque<Piece*> free_;     // ready to be filled
  std::deque<Piece*> waiting_;  // filled, in order, for `inner`
  Piece* lent_ = nullptr;       // being filled by the caller
  HelperThread writer_;         // ends, and keeps what `inner` threw, when it throws
};

}  // namespace ostrel

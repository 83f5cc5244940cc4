#include "run/background_sink.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/signals.h"

namespace ostrel {
namespace {

// Enough for the converter to run ahead while a piece is being written,
// and little enough to stay in the processor's caches.
// One of them is being filled.
constexpr std::size_t kPieces = 5;

}  // namespace

BackgroundSink::BackgroundSink(TextSink& inner, bool threadWanted) : inner_(inner) {
  if (!threadWanted) return;
  pieces_.resize(kPieces);
  for (Piece& piece : pieces_) {
    piece.chars.resize(kTextPieceSize);
    free_.push_back(&piece);
  }
  // Without a thread, Write hands the text over itself.
  writer_.Start([this] { WriteInBackground(); });
}

BackgroundSink::~BackgroundSink() { writer_.Stop(); }

void BackgroundSink::Write(std::string_view chars) {
  if (!writer_.Running()) {
    for (; !chars.empty(); chars.remove_prefix(std::min(chars.size(), kTextPieceSize))) {
      inner_.Write(chars.substr(0, kTextPieceSize));
    }
    return;
  }
  if (lent_ != nullptr && chars.data() == lent_->chars.data()) {
    // Filled where it lies: handed over without a copy.
    Piece* piece = std::exchange(lent_, nullptr);
    piece->length = chars.size();
    {
      std::lock_guard lock(writer_.mutex);
      if (writer_.Ended()) {
        free_.push_back(piece);
        writer_.RethrowFailure();
        return;
      }
      waiting_.push_back(piece);
    }
    writer_.changed.notify_all();
    return;
  }
  while (!chars.empty()) {
    Piece* piece = FreePiece();
    if (piece == nullptr) return;
    piece->length = std::min(chars.size(), kTextPieceSize);
    std::memcpy(piece->chars.data(), chars.data(), piece->length);
    chars.remove_prefix(piece->length);
    {
      std::lock_guard lock(writer_.mutex);
      waiting_.push_back(piece);
    }
    writer_.changed.notify_all();
  }
}

std::span<char> BackgroundSink::LendPiece() {
  if (!writer_.Running()) return {};
  if (lent_ == nullptr) lent_ = FreePiece();
  if (lent_ == nullptr) return {};
  return {lent_->chars.data(), kTextPieceSize};
}

BackgroundSink::Piece* BackgroundSink::FreePiece() {
  std::unique_lock lock(writer_.mutex);
  // The thread may be stuck in a write that waits for a FIFO's reader.
  if (!writer_.WaitUnlessSignalled(lock, [&] { return !free_.empty() || writer_.Ended(); })) {
    throw WritingStopped{};
  }
  // The thread ends only when `inner` threw; the rest is dropped.
  if (writer_.Ended()) {
    writer_.RethrowFailure();
    return nullptr;
  }
  Piece* piece = free_.front();
  free_.pop_front();
  return piece;
}

void BackgroundSink::Finish() {
  writer_.Stop();
  writer_.RethrowFailure();
}

void BackgroundSink::WriteInBackground() {
  std::unique_lock lock(writer_.mutex);
  for (;;) {
    writer_.Wait(lock, [&] { return !waiting_.empty() || writer_.Stopping(); });
    if (waiting_.empty()) return;  // finishing, and everything is written
    Piece* piece = waiting_.front();
    waiting_.pop_front();
    lock.unlock();
    // What `inner` throws ends the thread, which keeps it for Write or Finish.
    inner_.Write(std::string_view(piece->chars.data(), piece->length));
    lock.lock();
    free_.push_back(piece);
    writer_.changed.notify_all();
  }
}

}  // namespace ostrel

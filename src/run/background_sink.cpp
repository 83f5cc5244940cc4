#include "run/background_sink.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/signals.h"
#include "platform/spin_wait.h"

namespace ostrel {
namespace {

// Enough for the converter to run ahead while a piece is being written,
// and little enough to stay in the processor's caches.
constexpr std::size_t kPieces = 4;

}  // namespace

BackgroundSink::BackgroundSink(TextSink& inner, bool threadWanted) : inner_(inner) {
  if (!threadWanted) return;
  pieces_.resize(kPieces);
  for (Piece& piece : pieces_) {
    piece.chars.resize(kPieceSize);
    free_.push_back(&piece);
  }
  try {
    writer_ = std::thread([this] { WriteInBackground(); });
  } catch (const std::system_error&) {
    // No thread: Write hands the text over itself.
  }
}

BackgroundSink::~BackgroundSink() { EndThread(); }

void BackgroundSink::Write(std::string_view chars) {
  if (!writer_.joinable()) {
    for (; !chars.empty(); chars.remove_prefix(std::min(chars.size(), kPieceSize))) {
      inner_.Write(chars.substr(0, kPieceSize));
    }
    return;
  }
  while (!chars.empty()) {
    Piece* piece;
    {
      std::unique_lock lock(mutex_);
      // The thread may be stuck in a write that waits for a FIFO's reader.
      if (!platform::SpinThenWaitUnlessSignalled(lock, changed_, [&] { return !free_.empty(); })) {
        throw WritingStopped{};
      }
      if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
      piece = free_.front();
      free_.pop_front();
    }
    piece->length = std::min(chars.size(), kPieceSize);
    std::memcpy(piece->chars.data(), chars.data(), piece->length);
    chars.remove_prefix(piece->length);
    {
      std::lock_guard lock(mutex_);
      waiting_.push_back(piece);
    }
    changed_.notify_all();
  }
}

void BackgroundSink::Finish() {
  EndThread();
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void BackgroundSink::EndThread() {
  if (!writer_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    finishing_ = true;
  }
  changed_.notify_all();
  writer_.join();
}

void BackgroundSink::WriteInBackground() {
  platform::KeepSignalsFromThisThread();
  std::unique_lock lock(mutex_);
  for (;;) {
    platform::SpinThenWait(lock, changed_, [&] { return !waiting_.empty() || finishing_; });
    if (waiting_.empty()) return;  // finishing, and everything is written
    Piece* piece = waiting_.front();
    waiting_.pop_front();
    const bool failed = failed_;
    lock.unlock();
    try {
      if (!failed) inner_.Write(std::string_view(piece->chars.data(), piece->length));
    } catch (...) {
      lock.lock();
      failed_ = true;
      failure_ = std::current_exception();
      lock.unlock();
    }
    lock.lock();
    free_.push_back(piece);
    changed_.notify_all();
  }
}

}  // namespace ostrel

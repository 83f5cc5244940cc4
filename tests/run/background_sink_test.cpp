// The text reaches the inner sink whole, in order, and what the inner sink
// throws reaches the caller.
#include "run/background_sink.h"

#include <gtest/gtest.h>

#include <new>
#include <random>
#include <span>
#include <string>

#include "interfaces/text_piece.h"

namespace ostrel {
namespace {

class StringSink final : public TextSink {
 public:
  void Write(std::string_view chars) override {
    EXPECT_LE(chars.size(), kTextPieceSize);
    text.append(chars);
    ++pieces;
  }
  std::string text;
  std::size_t pieces = 0;
};

TEST(BackgroundSink, HandsOverEverythingInOrder) {
  std::mt19937 random(5);
  std::string text(3 * kTextPieceSize + 123, '\0');
  for (char& c : text) c = static_cast<char>('A' + random() % 26);
  StringSink inner;
  BackgroundSink sink(inner, true);
  // Small writes, one larger than several pieces, and an empty one.
  std::size_t at = 0;
  // Each write reaches the inner sink in as few pieces as the size allows,
  // and an empty one in none.
  std::size_t piecesExpected = 0;
  auto write = [&](std::size_t size) {
    sink.Write(std::string_view(text).substr(at, size));
    at += size;
    piecesExpected += (size + kTextPieceSize - 1) / kTextPieceSize;
  };
  for (std::size_t size : {std::size_t{1}, std::size_t{0}, std::size_t{47}, 2 * kTextPieceSize + 9}) {
    write(size);
  }
  while (at < text.size()) write(std::min<std::size_t>(random() % 5000, text.size() - at));
  sink.Finish();
  EXPECT_EQ(inner.text, text);
  EXPECT_EQ(inner.pieces, piecesExpected);
}

// Text written into the sink's lent pieces, in part, and text copied in
// between, reach the inner sink in the order written.
TEST(BackgroundSink, LentPiecesAndCopiedTextKeepTheirOrder) {
  StringSink inner;
  std::string expected;
  {
    BackgroundSink sink(inner, true);
    for (int round = 0; round < 40; ++round) {
      const std::span<char> piece = sink.LendPiece();
      ASSERT_EQ(piece.size(), kTextPieceSize);
      const std::size_t used = round % 3 == 0 ? kTextPieceSize : 1 + round * 997 % kTextPieceSize;
      for (std::size_t at = 0; at < used; ++at) piece[at] = static_cast<char>('a' + (round + at) % 26);
      sink.Write(std::string_view(piece.data(), used));
      expected.append(piece.data(), used);
      const std::string copied(round * 31 % 200, static_cast<char>('A' + round % 26));
      sink.Write(copied);
      expected += copied;
    }
    sink.Finish();
  }
  EXPECT_EQ(inner.text, expected);
}

// Without a thread nothing is lent, and the text goes straight through.
TEST(BackgroundSink, LendsNothingWithoutAThread) {
  StringSink inner;
  BackgroundSink sink(inner, false);
  EXPECT_TRUE(sink.LendPiece().empty());
}

class FailingSink final : public TextSink {
 public:
  void Write(std::string_view chars) override {
    if (++writes == 2) throw std::bad_alloc();
    written += chars.size();
  }
  int writes = 0;
  std::size_t written = 0;
};

TEST(BackgroundSink, WhatTheInnerSinkThrowsReachesTheCaller) {
  FailingSink inner;
  bool thrown = false;
  try {
    BackgroundSink sink(inner, true);
    const std::string piece(kTextPieceSize, 'x');
    for (int i = 0; i < 20; ++i) sink.Write(piece);
    sink.Finish();
  } catch (const std::bad_alloc&) {
    thrown = true;
  }
  EXPECT_TRUE(thrown);
  // Nothing after the failure was handed over.
  EXPECT_EQ(inner.written, kTextPieceSize);
}

}  // namespace
}  // namespace ostrel

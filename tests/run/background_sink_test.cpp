// The text reaches the inner sink whole, in order, and what the inner sink
// throws reaches the caller.
#include "run/background_sink.h"

#include <gtest/gtest.h>

#include <new>
#include <random>
#include <string>

namespace ostrel {
namespace {

class StringSink final : public TextSink {
 public:
  void Write(std::string_view chars) override {
    EXPECT_LE(chars.size(), BackgroundSink::kPieceSize);
    text.append(chars);
    ++pieces;
  }
  std::string text;
  std::size_t pieces = 0;
};

TEST(BackgroundSink, HandsOverEverythingInOrder) {
  std::mt19937 random(5);
  std::string text(3 * BackgroundSink::kPieceSize + 123, '\0');
  for (char& c : text) c = static_cast<char>('A' + random() % 26);
  StringSink inner;
  BackgroundSink sink(inner, true);
  // Small writes, one larger than several pieces, and an empty one.
  std::size_t at = 0;
  for (std::size_t size : {std::size_t{1}, std::size_t{0}, std::size_t{47}, 2 * BackgroundSink::kPieceSize + 9}) {
    sink.Write(std::string_view(text).substr(at, size));
    at += size;
  }
  while (at < text.size()) {
    const std::size_t size = std::min<std::size_t>(random() % 5000, text.size() - at);
    sink.Write(std::string_view(text).substr(at, size));
    at += size;
  }
  sink.Finish();
  EXPECT_EQ(inner.text, text);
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
    const std::string piece(BackgroundSink::kPieceSize, 'x');
    for (int i = 0; i < 20; ++i) sink.Write(piece);
    sink.Finish();
  } catch (const std::bad_alloc&) {
    thrown = true;
  }
  EXPECT_TRUE(thrown);
  // Nothing after the failure was handed over.
  EXPECT_EQ(inner.written, BackgroundSink::kPieceSize);
}

}  // namespace
}  // namespace ostrel

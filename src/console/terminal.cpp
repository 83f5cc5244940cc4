#include "console/terminal.h"

#include <iterator>
#include <string_view>
#include <utility>

#include "platform/signals.h"

namespace ostrel {
namespace {

// How long an Escape waits for the rest of a cursor key's bytes.
constexpr int kEscapeSequenceWaitMs = 50;

// Whether `text` ends inside a UTF-8 character.
bool EndsInsideACharacter(std::string_view text) {
  std::size_t lead = text.size();  // one past it
  while (lead > 0 && text.size() - lead < 4 && (text[lead - 1] & 0xC0) == 0x80) --lead;
  if (lead == 0) return false;
  const auto byte = static_cast<unsigned char>(text[lead - 1]);
  const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
  return length > text.size() - lead + 1;
}

// The PC key code of "ESC introducer parameter final", 0 for no known key.
unsigned char KeyCodeOf(unsigned char introducer, unsigned parameter, unsigned char final) {
  // Up, Down, Right, Left, Home, End, F1 to F4.
  constexpr std::string_view kFinals = "ABCDHFPQRS";
  constexpr unsigned char kFinalKeys[] = {72, 80, 77, 75, 71, 79, 59, 60, 61, 62};
  // "ESC [ n ~": Home, Insert, Delete, End, PgUp, PgDn, Home, End, F1 to F12.
  constexpr unsigned char kTildeKeys[] = {0,  71, 82, 83, 79, 73, 81, 71, 79, 0,   0,  59, 60,
                                          61, 62, 63, 0,  64, 65, 66, 67, 68, 0, 133, 134};
  if (const std::size_t at = kFinals.find(static_cast<char>(final)); at != kFinals.npos) {
    return kFinalKeys[at];
  }
  if (introducer != '[' || final != '~' || parameter >= std::size(kTildeKeys)) return 0;
  return kTildeKeys[parameter];
}

void AppendScreenForm(std::string& screen, char ch) {
  using namespace std::string_view_literals;
  screen += ch == kDeleteKey ? "\b \b"sv : ch == kEolChar ? "\r\n"sv : std::string_view(&ch, 1);
}

}  // namespace

Terminal::Terminal(platform::ConsoleDevice& console, std::vector<std::string> answers)
    : console_(console), answers_(std::move(answers)) {
  while (answerAt_ < answers_.size() && answers_[answerAt_].empty()) ++answerAt_;
}

Error Terminal::EndBy(Error reason) {
  ShowHeld();  // after the echo that came before it
  ended_ = reason;
  return reason;
}

void Terminal::ShowHeld() {
  typingAhead_ = false;
  if (held_.empty()) return;
  console_.Write(held_);
  held_.clear();
}

Result<char> Terminal::TermRead() {
  if (ended_) return *ended_;
  if (const int signal = platform::PendingSignal()) return EndBy(SignalEnding(signal));
  const Result<char> key = KeyRead();
  if (!key) return key;
  if (*key == kCtrlCKey) return EndBy({ErrorKind::kBreak, "", 0, "", 0});
  if (*key == '\r') return kEolChar;
  return key;
}

Result<char> Terminal::KeyRead() {
  if (!pending_.empty()) {
    const char key = pending_.front();
    pending_.erase(0, 1);
    return key;
  }
  if (answerAt_ < answers_.size()) {
    const std::string& word = answers_[answerAt_];
    typingAhead_ = true;
    if (charAt_ < word.size()) return word[charAt_++];
    ++answerAt_;
    charAt_ = 0;
    return answerAt_ < answers_.size() ? ' ' : '\r';
  }
  // The echo is shown before waiting for a key, but for a character's first bytes.
  typingAhead_ = false;
  if (!EndsInsideACharacter(held_)) ShowHeld();
  for (;;) {
    unsigned char byte = 0;
    if (!console_.ReadByte(byte)) {
      if (const int signal = platform::PendingSignal()) return EndBy(SignalEnding(signal));
      return EndBy(
          {ErrorKind::kFailed, "", 0, "console input ended before the dialogue was done"});
    }
    const auto key = static_cast<char>(byte);
    if (key != kEscapeKey) return key;
    if (const std::optional<char> decoded = DecodeEscape()) return *decoded;
  }
}

std::optional<std::string> Terminal::TakeTypedAheadWord() {
  // An empty word is the blank or carriage return after it alone.
  if (ended_ || !pending_.empty() || answerAt_ >= answers_.size() || charAt_ != 0 ||
      answers_[answerAt_].empty()) {
    return std::nullopt;
  }
  charAt_ = answers_[answerAt_].size();
  typingAhead_ = true;
  return answers_[answerAt_];
}

std::optional<char> Terminal::DecodeEscape() {
  unsigned char introducer = 0;
  if (!console_.ReadByteWithin(kEscapeSequenceWaitMs, introducer)) {
    return kEscapeKey;  // nothing behind it: the Escape key itself
  }
  if (introducer != '[' && introducer != 'O') {
    pending_ += static_cast<char>(introducer);
    return kEscapeKey;
  }
  // Parameter and intermediate bytes, then one final byte from 0x40 to 0x7E.
  unsigned parameter = 0;
  bool firstNumber = true;
  for (;;) {
    unsigned char byte = 0;
    if (!console_.ReadByteWithin(kEscapeSequenceWaitMs, byte)) {
      return std::nullopt;  // cut short
    }
    if (introducer == '[' && byte >= 0x20 && byte <= 0x3F) {
      if (byte == ';') firstNumber = false;
      if (firstNumber && byte >= '0' && byte <= '9' && parameter < 1000) {
        parameter = parameter * 10 + (byte - '0');
      }
      continue;
    }
    const unsigned char code = KeyCodeOf(introducer, parameter, byte);
    if (code == 0) return std::nullopt;
    pending_ += static_cast<char>(code);
    return '\0';
  }
}

void Terminal::TermWrite(char ch) {
  AppendScreenForm(held_, ch);
  // A character of several bytes in UTF-8 is shown once it is whole.
  if (!typingAhead_ && !EndsInsideACharacter(held_)) ShowHeld();
}

void Terminal::TermWriteText(std::string_view text) {
  for (char ch : text) AppendScreenForm(held_, ch);
  ShowHeld();
}

}  // namespace ostrel

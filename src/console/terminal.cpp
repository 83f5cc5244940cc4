#include "console/terminal.h"

#include <utility>

#include "platform/signals.h"
#include "text/line_end.h"

namespace ostrel {
namespace {

// Whether `text` ends with the first bytes of a UTF-8 character whose
// last ones have not come yet.
bool EndsInsideACharacter(std::string_view text) {
  std::size_t continuations = 0;
  for (auto at = text.rbegin(); at != text.rend() && continuations < 4; ++at) {
    const auto byte = static_cast<unsigned char>(*at);
    if ((byte & 0xC0) == 0x80) {
      ++continuations;
      continue;
    }
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > continuations + 1;
  }
  return false;
}

// The PC key code of an escape sequence, 0 when it names no known key.
// `introducer` is '[' or 'O', `parameter` the number before the final
// byte (0 when none).
unsigned char KeyCodeOf(unsigned char introducer, unsigned parameter, unsigned char final) {
  switch (final) {
    case 'A': return 72;  // Up
    case 'B': return 80;  // Down
    case 'C': return 77;  // Right
    case 'D': return 75;  // Left
    case 'H': return 71;  // Home
    case 'F': return 79;  // End
    case 'P': return 59;  // F1 to F4
    case 'Q': return 60;
    case 'R': return 61;
    case 'S': return 62;
    default: break;
  }
  if (introducer != '[' || final != '~') return 0;
  switch (parameter) {
    case 1: case 7: return 71;  // Home
    case 4: case 8: return 79;  // End
    case 2: return 82;          // Insert
    case 3: return 83;          // Delete
    case 5: return 73;          // PgUp
    case 6: return 81;          // PgDn
    case 11: case 12: case 13: case 14: case 15: return static_cast<unsigned char>(59 + parameter - 11);
    case 17: case 18: case 19: case 20: case 21: return static_cast<unsigned char>(64 + parameter - 17);
    case 23: return 133;  // F11
    case 24: return 134;  // F12
    default: return 0;
  }
}

}  // namespace

Terminal::Terminal(platform::ConsoleDevice& console, std::vector<std::string> answers)
    : console_(console), answers_(std::move(answers)) {
  while (answerAt_ < answers_.size() && answers_[answerAt_].empty()) ++answerAt_;
}

Terminal::~Terminal() { ShowHeld(); }

bool Terminal::EndBy(Error reason) {
  // Whatever ends the run is shown after the echo that came before it.
  ShowHeld();
  endReason_ = std::move(reason);
  return false;
}

void Terminal::ShowHeld() {
  typingAhead_ = false;
  if (held_.empty()) return;
  console_.Write(held_);
  held_.clear();
}

bool Terminal::EndBySignal(int signal) { return EndBy(SignalEnding(signal)); }

bool Terminal::TermRead(char& key) {
  if (endReason_) return false;
  if (const int signal = platform::PendingSignal()) return EndBySignal(signal);
  if (!KeyRead(key)) return false;
  if (key == kCtrlCKey) return EndBy({ErrorKind::kBreak, "", 0, "", 0});
  if (key == '\r') key = kEolChar;
  return true;
}

bool Terminal::KeyRead(char& key) {
  if (!pending_.empty()) {
    key = pending_.front();
    pending_.erase(0, 1);
    return true;
  }
  if (answerAt_ < answers_.size()) {
    const std::string& word = answers_[answerAt_];
    if (charAt_ < word.size()) {
      key = word[charAt_++];
    } else {
      ++answerAt_;
      charAt_ = 0;
      key = answerAt_ < answers_.size() ? ' ' : '\r';
    }
    typingAhead_ = true;
    return true;
  }
  // The keys typed ahead are shown before the terminal waits for one; the
  // first bytes of a character wait for its last.
  if (EndsInsideACharacter(held_)) {
    typingAhead_ = false;
  } else {
    ShowHeld();
  }
  return ConsoleKey(key);
}

std::optional<std::string> Terminal::TakeTypedAheadWord() {
  if (endReason_ || !pending_.empty() || answerAt_ >= answers_.size() || charAt_ != 0) {
    return std::nullopt;
  }
  const std::string& word = answers_[answerAt_];
  // An empty word is the blank or carriage return after it alone.
  if (word.empty()) return std::nullopt;
  charAt_ = word.size();
  typingAhead_ = true;
  return word;
}

bool Terminal::ConsoleByte(unsigned char& byte) {
  switch (console_.ReadByte(byte)) {
    case platform::ReadOutcome::kByte:
      return true;
    case platform::ReadOutcome::kInterrupted:
      if (const int signal = platform::PendingSignal()) return EndBySignal(signal);
      return ConsoleByte(byte);
    case platform::ReadOutcome::kEnd:
      break;
  }
  return EndBy({ErrorKind::kFailed, "", 0, "console input ended before the dialogue was done"});
}

bool Terminal::ConsoleKey(char& key) {
  for (;;) {
    unsigned char byte = 0;
    if (!ConsoleByte(byte)) return false;
    key = static_cast<char>(byte);
    if (key != kEscapeKey || !console_.IsTerminal()) return true;
    bool dropped = false;
    if (!DecodeEscape(key, dropped)) return false;
    if (!dropped) return true;
  }
}

bool Terminal::DecodeEscape(char& key, bool& dropped) {
  unsigned char introducer = 0;
  if (!console_.ReadByteWithin(kEscapeSequenceWaitMs, introducer)) {
    key = kEscapeKey;  // nothing behind it: the Escape key itself
    return true;
  }
  if (introducer != '[' && introducer != 'O') {
    key = kEscapeKey;
    pending_ += static_cast<char>(introducer);
    return true;
  }
  // Parameter and intermediate bytes, then one final byte from 0x40 to 0x7E.
  unsigned parameter = 0;
  bool firstNumber = true;
  for (;;) {
    unsigned char byte = 0;
    if (!console_.ReadByteWithin(kEscapeSequenceWaitMs, byte)) {
      dropped = true;  // cut short: nothing to deliver
      return true;
    }
    if (introducer == '[' && byte >= 0x20 && byte <= 0x3F) {
      if (byte == ';') firstNumber = false;
      if (firstNumber && byte >= '0' && byte <= '9' && parameter < 1000) {
        parameter = parameter * 10 + (byte - '0');
      }
      continue;
    }
    const unsigned char code = KeyCodeOf(introducer, parameter, byte);
    if (code == 0) {
      dropped = true;
      return true;
    }
    key = '\0';
    pending_ += static_cast<char>(code);
    return true;
  }
}

namespace {

// How `ch` looks on the screen.
void AppendScreenForm(std::string& screen, char ch) {
  if (ch == kDeleteKey) {
    screen += "\b \b";
  } else if (ch == kEolChar) {
    screen += "\r\n";
  } else {
    screen += ch;
  }
}

}  // namespace

void Terminal::TermWrite(char ch) {
  AppendScreenForm(held_, ch);
  // A character of several bytes in UTF-8 is shown once it is whole.
  if (!typingAhead_ && !EndsInsideACharacter(held_)) ShowHeld();
}

void Terminal::TermWriteText(std::string_view text) {
  for (char ch : text) {
    if (ch == '\0') break;
    AppendScreenForm(held_, ch);
  }
  ShowHeld();
}

void Terminal::TermWriteLineEnd() {
  AppendScreenForm(held_, kEolChar);
  ShowHeld();
}

}  // namespace ostrel

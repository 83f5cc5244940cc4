// The terminal: keys one at a time, with the words of the command line
// delivered first, as typed keys or as whole words; characters to the
// screen, the echo of the keys typed ahead held until they run out.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interfaces/error.h"
#include "platform/console_device.h"

namespace ostrel {

inline constexpr char kCtrlCKey = 3;
inline constexpr char kBackspaceKey = 8;
inline constexpr char kEscapeKey = 27;
inline constexpr char kDeleteKey = 127;

// How long an Escape waits for the rest of a key's sequence. A lone Escape
// key has nothing behind it; a cursor key's bytes arrive together.
inline constexpr int kEscapeSequenceWaitMs = 50;

class Terminal {
 public:
  // `answers` are the command line's words: read as keys, they are typed
  // one after the other, each but the last followed by a blank and the
  // last by a carriage return. Empty words before the first are none.
  Terminal(platform::ConsoleDevice& console, std::vector<std::string> answers);
  ~Terminal();  // what is still held goes to the screen
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // The next key: Enter as EolChar, a key without a character (a cursor or
  // function key) as code 0 followed by its key code. The error when the
  // run must end instead: Ctrl-C, a signal, or a console without more
  // input; every read after it gives the same error.
  Result<char> TermRead();
  // A character to the screen. The echo of keys typed ahead is held and
  // shown as a whole once they run out or the dialogue moves on; anything
  // else is shown at once.
  void TermWrite(char ch);
  // A text to the screen in one write, up to its first character with code
  // 0, after what was held.
  void TermWriteText(std::string_view text);
  void TermWriteLineEnd();
  // No key is wanted for a while (a file is opened or read): the
  // keyboard's Ctrl-C breaks the run meanwhile, as a signal.
  void KeysPaused() {
    ShowHeld();
    console_.PauseKeys();
  }
  // A prompt is about to show: what is typed once it shows is read as keys,
  // Ctrl-C too, never as a signal that would overtake the keys before it.
  void KeysWanted() { console_.ResumeKeys(); }
  // No more keys will be read: the console gets its own settings back.
  void KeysDone() {
    ShowHeld();
    console_.Restore();
  }

  // When the next key would be the first of a word of the command line:
  // that whole word, whatever it holds, in place of its keys. The key after
  // it, a blank or the carriage return, is read next.
  std::optional<std::string> TakeTypedAheadWord();
  // Whether the key read last came from the words of the command line.
  bool LastKeyTypedAhead() const { return typingAhead_; }
  // The words of the command line not read yet are dropped: the next key
  // comes from the console.
  void DropTypeAhead() { answerAt_ = answers_.size(); }

 private:
  Result<char> KeyRead();
  Result<char> ConsoleKey();
  Result<unsigned char> ConsoleByte();
  // After an Escape from a terminal: a cursor or function key, or the
  // Escape key itself; none when an unknown sequence was dropped whole.
  std::optional<char> DecodeEscape();
  // The reading ends with `reason`, kept for the reads after it.
  Error EndBy(Error reason);
  void ShowHeld();

  platform::ConsoleDevice& console_;
  // The command line's words; the next key typed ahead is the one at
  // charAt_ in the word answerAt_, or the key after that word when charAt_
  // is its size.
  std::vector<std::string> answers_;
  std::size_t answerAt_ = 0;
  std::size_t charAt_ = 0;
  std::string pending_;  // keys already decoded, delivered before anything else
  bool typingAhead_ = false;  // the last key came from the type-ahead
  std::string held_;          // the screen's text not yet written
  std::optional<Error> ended_;  // what ended the reading
};

}  // namespace ostrel

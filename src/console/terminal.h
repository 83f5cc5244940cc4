// Keys one at a time, the command line's words first; characters to the screen.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interfaces/error.h"
#include "platform/console_device.h"
#include "text/line_end.h"

namespace ostrel {

inline constexpr char kCtrlCKey = 3;
inline constexpr char kBackspaceKey = 8;
inline constexpr char kEscapeKey = 27;
inline constexpr char kDeleteKey = 127;

class Terminal {
 public:
  // `answers`, the command line's words, are typed first, a blank after each but
  // the last and a carriage return after it; empty words before the first are none.
  Terminal(platform::ConsoleDevice& console, std::vector<std::string> answers);
  ~Terminal() { ShowHeld(); }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Enter as kEolChar, a cursor or function key as 0 and its code. Ctrl-C,
  // a signal or the console's end ends the run: that error ever after.
  Result<char> TermRead();
  // The echo of keys typed ahead is shown in one write once they run out.
  void TermWrite(char ch);
  // In one write.
  void TermWriteText(std::string_view text);
  void TermWriteLineEnd() { TermWriteText(std::string_view(&kEolChar, 1)); }
  // While a file is opened or read, Ctrl-C breaks the run as a signal.
  void KeysPaused() {
    ShowHeld();
    console_.PauseKeys();
  }
  // Before a prompt: Ctrl-C is read as a key again, never as a signal that
  // would overtake the keys typed before it.
  void KeysWanted() { console_.ResumeKeys(); }
  // No more keys will be read: the console gets its own settings back.
  void KeysDone() {
    ShowHeld();
    console_.Restore();
  }

  // A word of the command line whole, when the next key would start it;
  // the blank or carriage return after it follows.
  std::optional<std::string> TakeTypedAheadWord();
  bool LastKeyTypedAhead() const { return typingAhead_; }
  void DropTypeAhead() { answerAt_ = answers_.size(); }

 private:
  // From the decoded keys, the type-ahead or the console.
  Result<char> KeyRead();
  // After an Escape: a cursor or function key, the Escape key itself, or
  // none when an unknown sequence was dropped whole.
  std::optional<char> DecodeEscape();
  Error EndBy(Error reason);
  void ShowHeld();

  platform::ConsoleDevice& console_;
  // The next key typed ahead: charAt_ in the word answerAt_, or the blank after it.
  std::vector<std::string> answers_;
  std::size_t answerAt_ = 0;
  std::size_t charAt_ = 0;
  std::string pending_;  // keys already decoded, delivered before anything else
  bool typingAhead_ = false;  // the last key came from the command line
  std::string held_;          // the screen's text not yet written
  std::optional<Error> ended_;
};

}  // namespace ostrel

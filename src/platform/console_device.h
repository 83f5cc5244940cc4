// The console: keys in, characters out, unbuffered; a terminal's keys one at
// a time, unechoed, a pipe's or a file's bytes, or a Windows console's key events.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#ifndef _WIN32
#include <termios.h>
#endif

namespace ostrel::platform {

// A line end in `text` is an LF, or the dialogue's CR LF. A terminal shows
// each as CR LF, in raw mode too; anywhere else the text goes out as it is,
// but for standard output on Windows, where a file gets CR LF as well.
void WriteStandardOutput(std::string_view text);
// An ellipsis (U+2026) is "..." on Windows unless the console shows UTF-8, in a file too.
void WriteStandardError(std::string_view text);

class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;
  // False at the end (of a file, a hangup) or once a signal came: see PendingSignal.
  virtual bool ReadByte(unsigned char& byte) = 0;
  // The rest of an escape sequence, which only a terminal sends for a key without a character.
  virtual bool ReadByteWithin(int milliseconds, unsigned char& byte) = 0;
  virtual void Write(std::string_view chars) = 0;
  // The settings from before; safe to call twice.
  virtual void Restore() {}
  // Until the next read (ResumeKeys), Ctrl-C comes as SIGINT, which breaks a wait for a file.
  virtual void PauseKeys() {}
  virtual void ResumeKeys() {}
};

// What the dialogue needs of a Windows console's KEY_EVENT_RECORD. The
// keys are made of it by pure code, so that every host's tests run it.
struct KeyEvent {
  bool down = true;
  std::uint16_t repeat = 1;
  std::uint16_t virtualKey = 0;
  std::uint16_t scanCode = 0;
  char16_t character = 0;  // the UnicodeChar: one UTF-16 unit, 0 for none
};

// Keys that only change other keys; they deliver nothing of their own.
bool IsModifierKey(std::uint16_t virtualKey);

class ConsoleKeys {
 public:
  // A character as its UTF-8 bytes, a cursor or function key as code 0
  // and its PC scan code, Ctrl-Break as Ctrl-C's 3. A character beyond
  // U+FFFF comes in two events, delivered with the second.
  std::string Codes(const KeyEvent& key);

 private:
  char16_t highSurrogate_ = 0;
};

// A console made for this program alone (a double click) goes with it: "Press
// a key to close this window." keeps the results on the screen until a key.
void HoldWindowUntilAKey();

// Standard input's keys and standard output's screen.
class StandardConsole final : public ConsoleDevice {
 public:
  // A terminal on standard input goes into raw mode.
  StandardConsole();
  ~StandardConsole() override { Restore(); }
  StandardConsole(const StandardConsole&) = delete;
  StandardConsole& operator=(const StandardConsole&) = delete;

  bool ReadByte(unsigned char& byte) override;
  bool ReadByteWithin(int milliseconds, unsigned char& byte) override;
  void Write(std::string_view chars) override { WriteStandardOutput(chars); }

  void Restore() override;
  void PauseKeys() override {
    if (saved_ && !keysPaused_) keysPaused_ = SetKeyMode(paused_);
  }
  void ResumeKeys() override {
    if (saved_ && keysPaused_) SetKeyMode(keys_);
    keysPaused_ = false;
  }

 private:
#ifdef _WIN32
  using Mode = unsigned long;  // a console's input mode
#else
  using Mode = termios;
#endif
  bool SetKeyMode(const Mode& mode);

  bool isTerminal_ = false;    // standard input; a Windows console too
  std::optional<Mode> saved_;  // the mode before
  Mode keys_{};                // raw: no echo, no line, Ctrl-C a key
  Mode paused_{};              // the same, Ctrl-C a signal (a control event)
  bool keysPaused_ = false;
#ifdef _WIN32
  bool ReadConsoleKey(unsigned char& byte);
  bool ReadPipeOrFile(unsigned char& byte);

  void* input_ = nullptr;  // standard input's HANDLE
  void* output_ = nullptr;
  bool isPipe_ = false;
  std::optional<unsigned long> savedOutput_;  // the screen's mode before
  std::string queued_;                        // codes of a key read, not yet delivered
  ConsoleKeys keyCodes_;
#endif
};

}  // namespace ostrel::platform

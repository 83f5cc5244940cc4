// The console: keys in, characters out. On a terminal, keys come one at a
// time, unechoed, in raw mode; from a pipe or a file, its bytes are the keys.
// On a Windows console they come one key event at a time, a key without a
// character already as code 0 and its scan code.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#ifdef _WIN32
#include "platform/console_keys.h"
#else
#include <termios.h>
#endif

namespace ostrel::platform {

enum class ReadOutcome {
  kByte,         // a byte was read
  kEnd,          // the console has no more input (end of file, hangup)
  kInterrupted,  // a signal arrived while waiting; see PendingSignal
};

class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;
  // Waits for the next byte.
  virtual ReadOutcome ReadByte(unsigned char& byte) = 0;
  // The next byte, if one arrives within `milliseconds`.
  virtual bool ReadByteWithin(int milliseconds, unsigned char& byte) = 0;
  // Shown at once, unbuffered.
  virtual void Write(std::string_view chars) = 0;
  // Whether the keys come from a terminal, where keys without a character
  // arrive as escape sequences.
  virtual bool IsTerminal() const = 0;
  // Gives a terminal back the settings it had before; safe to call twice.
  virtual void Restore() {}
  // No key is wanted until the next read: meanwhile a terminal's interrupt
  // key (Ctrl-C) arrives as SIGINT, so that it breaks a wait for a file.
  virtual void PauseKeys() {}
  // Keys are wanted again, before the next read asks for one: from now on
  // Ctrl-C is a key again.
  virtual void ResumeKeys() {}
};

// When the console was made for this program alone, as for one started by
// a double click, its window goes as the program ends: this first shows
// "Press a key to close this window." and waits for a key, so that the
// results can be read. Anywhere else, on a console that a shell or a batch
// file shares, with keys from a pipe or a file, and on POSIX, it does
// nothing. Called last, once the console has its own settings back.
void HoldWindowUntilAKey();

// Standard input's keys and standard output's screen.
class StandardConsole final : public ConsoleDevice {
 public:
  // Puts a terminal on standard input into raw mode.
  StandardConsole();
  ~StandardConsole() override { Restore(); }
  StandardConsole(const StandardConsole&) = delete;
  StandardConsole& operator=(const StandardConsole&) = delete;

  ReadOutcome ReadByte(unsigned char& byte) override;
  bool ReadByteWithin(int milliseconds, unsigned char& byte) override;
  void Write(std::string_view chars) override;
  bool IsTerminal() const override { return isTerminal_; }

  void Restore() override;
  void PauseKeys() override;
  void ResumeKeys() override;

 private:
  bool isTerminal_ = false;
#ifdef _WIN32
  // The next key from the console, waiting at most `milliseconds` (-1: for
  // as long as it takes).
  ReadOutcome ReadConsoleKey(int milliseconds, unsigned char& byte);
  ReadOutcome ReadPipeOrFile(unsigned char& byte);

  void* input_ = nullptr;  // standard input's HANDLE
  void* output_ = nullptr;
  bool isConsole_ = false;
  bool isPipe_ = false;
  std::optional<unsigned long> savedInput_;   // the console's modes before
  std::optional<unsigned long> savedOutput_;
  unsigned long keys_ = 0;    // no echo, no line, Ctrl-C a key
  unsigned long paused_ = 0;  // the same, Ctrl-C a control event
  std::string queued_;        // codes of a key already read, not yet delivered
  ConsoleKeys keyCodes_;      // the key events' codes, UTF-8 for a character
#else
  std::optional<termios> saved_;
  termios keys_{};    // raw mode, the interrupt key a key
  termios paused_{};  // the same, the interrupt key a signal
#endif
  bool keysPaused_ = false;
};

}  // namespace ostrel::platform

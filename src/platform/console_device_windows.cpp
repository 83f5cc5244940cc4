#include "platform/console_device.h"

#include <windows.h>

#include "platform/console_keys.h"
#include "platform/signals.h"

namespace ostrel::platform {
namespace {

#ifndef ENABLE_VIRTUAL_TERMINAL_INPUT
#define ENABLE_VIRTUAL_TERMINAL_INPUT 0x0200
#endif

// How long a wait on a pipe lasts before a control event is looked at again.
constexpr DWORD kWaitSliceMs = 50;

bool IsConsole(HANDLE handle, DWORD& mode) {
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && ::GetConsoleMode(handle, &mode);
}

// No other process (a shell, the cmd of a batch file) shares the console.
bool ConsoleIsOursAlone() {
  DWORD ids[2];
  return ::GetConsoleProcessList(ids, 2) == 1;
}

void WriteToScreen(HANDLE screen, std::string_view text) {
  DWORD put = 0;
  ::WriteConsoleA(screen, text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
}

}  // namespace

void HoldWindowUntilAKey() {
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (!IsConsole(input, mode) || !ConsoleIsOursAlone()) return;
  // The console's own screen, wherever standard output goes.
  HANDLE screen = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                nullptr);
  CONSOLE_SCREEN_BUFFER_INFO shown;
  if (::GetConsoleScreenBufferInfo(screen, &shown) && shown.dwCursorPosition.X != 0) {
    WriteToScreen(screen, "\r\n");
  }
  WriteToScreen(screen, "Press a key to close this window.");
  // Any key, Ctrl-C too, unechoed; and only one pressed from now on: the
  // release of the Enter that gave the last answer is no such key.
  ::SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                     ENABLE_PROCESSED_INPUT | ENABLE_MOUSE_INPUT));
  ::FlushConsoleInputBuffer(input);
  // A closing of the window ends the wait. After a break, the event stays
  // set from it, and only a key counts.
  HANDLE waits[2] = {input, PendingSignal() == 0 ? EndingEvent() : nullptr};
  for (;;) {
    const DWORD ready =
        ::WaitForMultipleObjects(waits[1] != nullptr ? 2 : 1, waits, FALSE, INFINITE);
    if (ready != WAIT_OBJECT_0) break;
    INPUT_RECORD record;
    DWORD got = 0;
    if (!::ReadConsoleInputW(input, &record, 1, &got)) break;
    if (got == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
        !IsModifierKey(record.Event.KeyEvent.wVirtualKeyCode)) {
      break;
    }
  }
  ::SetConsoleMode(input, mode);
  WriteToScreen(screen, "\r\n");
  if (screen != INVALID_HANDLE_VALUE) ::CloseHandle(screen);
}

StandardConsole::StandardConsole() {
  input_ = ::GetStdHandle(STD_INPUT_HANDLE);
  output_ = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  isConsole_ = IsConsole(input_, mode);
  if (!isConsole_) {
    isPipe_ = input_ != INVALID_HANDLE_VALUE && input_ != nullptr &&
              ::GetFileType(input_) == FILE_TYPE_PIPE;
    return;
  }
  savedInput_ = mode;
  // Key events one at a time, unechoed, Ctrl-C a key, no escape sequences.
  keys_ = mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT |
                                     ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT |
                                     ENABLE_VIRTUAL_TERMINAL_INPUT);
  // While no key is wanted, Ctrl-C is a control event, which breaks a wait.
  paused_ = keys_ | ENABLE_PROCESSED_INPUT;
  if (!::SetConsoleMode(input_, keys_)) {
    savedInput_.reset();
    return;
  }
  // The screen interprets Backspace, CR and LF, and wraps at the right edge.
  DWORD screen = 0;
  if (IsConsole(output_, screen)) {
    const DWORD wanted = screen | ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;
    if (wanted == screen || ::SetConsoleMode(output_, wanted)) savedOutput_ = screen;
  }
}

void StandardConsole::Restore() {
  if (savedInput_) ::SetConsoleMode(input_, *savedInput_);
  if (savedOutput_) ::SetConsoleMode(output_, *savedOutput_);
  savedInput_.reset();
  savedOutput_.reset();
}

void StandardConsole::PauseKeys() {
  if (!savedInput_ || keysPaused_) return;
  keysPaused_ = ::SetConsoleMode(input_, paused_) != 0;
}

void StandardConsole::ResumeKeys() {
  if (!savedInput_ || !keysPaused_) return;
  ::SetConsoleMode(input_, keys_);
  keysPaused_ = false;
}

ReadOutcome StandardConsole::ReadConsoleKey(unsigned char& byte) {
  for (;;) {
    if (!queued_.empty()) {
      byte = static_cast<unsigned char>(queued_.front());
      queued_.erase(0, 1);
      return ReadOutcome::kByte;
    }
    if (PendingSignal() != 0) return ReadOutcome::kInterrupted;
    HANDLE waits[2] = {input_, EndingEvent()};
    const DWORD ready =
        ::WaitForMultipleObjects(waits[1] != nullptr ? 2 : 1, waits, FALSE, INFINITE);
    if (ready == WAIT_OBJECT_0 + 1) return ReadOutcome::kInterrupted;
    if (ready != WAIT_OBJECT_0) return ReadOutcome::kEnd;
    INPUT_RECORD record;
    DWORD got = 0;
    // The W form: a character is the one typed, whatever the code page.
    if (!::ReadConsoleInputW(input_, &record, 1, &got)) return ReadOutcome::kEnd;
    if (got != 1 || record.EventType != KEY_EVENT) continue;  // focus, mouse, size
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    queued_ += keyCodes_.Codes({key.bKeyDown != 0, key.wRepeatCount, key.wVirtualKeyCode,
                                key.wVirtualScanCode, static_cast<char16_t>(key.uChar.UnicodeChar)});
  }
}

ReadOutcome StandardConsole::ReadPipeOrFile(unsigned char& byte) {
  for (;;) {
    if (PendingSignal() != 0) return ReadOutcome::kInterrupted;
    // A pipe is waited for a slice at a time, so that a control event ends
    // the wait; a file is always ready.
    if (isPipe_) {
      DWORD available = 0;
      if (::PeekNamedPipe(input_, nullptr, 0, nullptr, &available, nullptr) && available == 0) {
        ::WaitForSingleObject(EndingEvent(), kWaitSliceMs);
        continue;
      }
    }
    DWORD got = 0;
    if (::ReadFile(input_, &byte, 1, &got, nullptr) && got == 1) return ReadOutcome::kByte;
    return ReadOutcome::kEnd;  // the end of the file, or the writer is gone
  }
}

ReadOutcome StandardConsole::ReadByte(unsigned char& byte) {
  ResumeKeys();
  if (input_ == INVALID_HANDLE_VALUE || input_ == nullptr) return ReadOutcome::kEnd;
  return isConsole_ ? ReadConsoleKey(byte) : ReadPipeOrFile(byte);
}

// Keys without a character come decoded, never as a terminal's escape
// sequences, whose rest alone is waited for.
bool StandardConsole::ReadByteWithin(int, unsigned char&) { return false; }

}  // namespace ostrel::platform

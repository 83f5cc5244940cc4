#include "platform/console_device.h"

#include <windows.h>

#include <algorithm>
#include <string>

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

// Straight to the system, so nothing waits in a buffer of the C library.
void WriteAll(HANDLE handle, std::string_view text) {
  while (!text.empty()) {
    DWORD put = 0;
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 20));
    if (!::WriteFile(handle, text.data(), ask, &put, nullptr) || put == 0) return;
    text.remove_prefix(put);
  }
}

// Each line end as CR LF: on a console an LF alone starts the next line below
// the last one's end, and a Windows text file has CR LF lines.
std::string WithCrLf(std::string_view text) {
  std::string lines;
  lines.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) lines += '\r';
    lines += text[i];
  }
  return lines;
}

// In UTF-16, so that a name shows as it is, whatever the code page.
void WriteToConsole(HANDLE handle, std::string_view text) {
  const std::string lines = WithCrLf(text);
  if (lines.empty()) return;
  const int size = static_cast<int>(lines.size());
  const int wide = ::MultiByteToWideChar(CP_UTF8, 0, lines.data(), size, nullptr, 0);
  if (wide <= 0) return WriteAll(handle, lines);
  std::wstring characters(static_cast<std::size_t>(wide), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, lines.data(), size, characters.data(), wide);
  std::wstring_view rest = characters;
  while (!rest.empty()) {
    DWORD put = 0;
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 1u << 14));
    if (!::WriteConsoleW(handle, rest.data(), ask, &put, nullptr) || put == 0) return;
    rest.remove_prefix(put);
  }
}

// An ellipsis (U+2026) is three dots unless the console shows UTF-8: an
// OEM code page shows its bytes as three other characters, typed out too.
std::string InConsoleCodePage(std::string_view text) {
  constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
  std::string out(text);
  if (::GetConsoleOutputCP() == CP_UTF8) return out;
  for (std::size_t at = 0; (at = out.find(kEllipsis, at)) != std::string::npos; at += 3) {
    out.replace(at, kEllipsis.size(), "...");
  }
  return out;
}

void WriteTo(DWORD which, std::string_view text, bool message) {
  HANDLE handle = ::GetStdHandle(which);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return;
  // The usage and the version, written to a file or a pipe, are text for
  // Windows: CR LF. Messages keep their LF there, as they always had.
  DWORD mode = 0;
  if (!IsConsole(handle, mode)) {
    return WriteAll(handle, message ? std::string(text) : WithCrLf(text));
  }
  // A message starts at the left edge, also after a prompt or an answer on the line.
  CONSOLE_SCREEN_BUFFER_INFO screen;
  if (message && ::GetConsoleScreenBufferInfo(handle, &screen) && screen.dwCursorPosition.X != 0) {
    WriteAll(handle, "\r\n");
  }
  WriteToConsole(handle, text);
}

}  // namespace

void WriteStandardOutput(std::string_view text) { WriteTo(STD_OUTPUT_HANDLE, text, false); }

void WriteStandardError(std::string_view text) {
  WriteTo(STD_ERROR_HANDLE, InConsoleCodePage(text), true);
}

void HoldWindowUntilAKey() {
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  // No other process (a shell, the cmd of a batch file) shares the console.
  DWORD ids[2];
  if (!IsConsole(input, mode) || ::GetConsoleProcessList(ids, 2) != 1) return;
  // The console's own screen, wherever standard output goes.
  HANDLE screen = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                nullptr);
  CONSOLE_SCREEN_BUFFER_INFO shown;
  if (::GetConsoleScreenBufferInfo(screen, &shown) && shown.dwCursorPosition.X != 0) {
    WriteAll(screen, "\r\n");
  }
  WriteAll(screen, "Press a key to close this window.");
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
  WriteAll(screen, "\r\n");
  if (screen != INVALID_HANDLE_VALUE) ::CloseHandle(screen);
}

StandardConsole::StandardConsole() {
  input_ = ::GetStdHandle(STD_INPUT_HANDLE);
  output_ = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  isTerminal_ = IsConsole(input_, mode);
  if (!isTerminal_) {
    isPipe_ = ::GetFileType(input_) == FILE_TYPE_PIPE;
    return;
  }
  saved_ = mode;
  // Key events one at a time, unechoed, Ctrl-C a key, no escape sequences.
  keys_ = mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                     ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT |
                                     ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
  // While no key is wanted, Ctrl-C is a control event, which breaks a wait.
  paused_ = keys_ | ENABLE_PROCESSED_INPUT;
  if (!SetKeyMode(keys_)) {
    saved_.reset();
    return;
  }
  // The screen interprets Backspace, CR and LF, and wraps at the right edge.
  DWORD screen = 0;
  if (IsConsole(output_, screen)) {
    const DWORD wanted = screen | ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;
    if (wanted == screen || ::SetConsoleMode(output_, wanted)) savedOutput_ = screen;
  }
}

bool StandardConsole::SetKeyMode(const Mode& mode) { return ::SetConsoleMode(input_, mode) != 0; }

void StandardConsole::Restore() {
  if (saved_) SetKeyMode(*saved_);
  if (savedOutput_) ::SetConsoleMode(output_, *savedOutput_);
  saved_.reset();
  savedOutput_.reset();
}

bool StandardConsole::ReadConsoleKey(unsigned char& byte) {
  for (;;) {
    if (!queued_.empty()) {
      byte = static_cast<unsigned char>(queued_.front());
      queued_.erase(0, 1);
      return true;
    }
    if (PendingSignal() != 0) return false;
    HANDLE waits[2] = {input_, EndingEvent()};
    const DWORD ready =
        ::WaitForMultipleObjects(waits[1] != nullptr ? 2 : 1, waits, FALSE, INFINITE);
    if (ready != WAIT_OBJECT_0) return false;  // the ending event, or a console gone
    INPUT_RECORD record;
    DWORD got = 0;
    // The W form: a character is the one typed, whatever the code page.
    if (!::ReadConsoleInputW(input_, &record, 1, &got)) return false;
    if (got != 1 || record.EventType != KEY_EVENT) continue;  // focus, mouse, size
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    queued_ += keyCodes_.Codes({key.bKeyDown != 0, key.wRepeatCount, key.wVirtualKeyCode,
                                key.wVirtualScanCode,
                                static_cast<char16_t>(key.uChar.UnicodeChar)});
  }
}

bool StandardConsole::ReadPipeOrFile(unsigned char& byte) {
  for (;;) {
    if (PendingSignal() != 0) return false;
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
    // False at the end of the file, or once the writer is gone.
    return ::ReadFile(input_, &byte, 1, &got, nullptr) && got == 1;
  }
}

bool StandardConsole::ReadByte(unsigned char& byte) {
  ResumeKeys();
  return isTerminal_ ? ReadConsoleKey(byte) : ReadPipeOrFile(byte);
}

// Keys without a character come decoded, never as escape sequences to wait for.
bool StandardConsole::ReadByteWithin(int, unsigned char&) { return false; }

}  // namespace ostrel::platform

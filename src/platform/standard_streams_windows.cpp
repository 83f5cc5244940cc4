#include "platform/standard_streams.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace ostrel::platform {
namespace {

// Straight to the system, so nothing waits in a buffer of the C library.
void WriteAll(HANDLE handle, std::string_view text) {
  while (!text.empty()) {
    DWORD put = 0;
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 20));
    if (!::WriteFile(handle, text.data(), ask, &put, nullptr) || put == 0) return;
    text.remove_prefix(put);
  }
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && ::GetConsoleMode(handle, &mode);
}

// Each line end as CR LF: on a console an LF alone would leave the next
// line starting below where the last one ended, and a Windows text file
// has CR LF lines.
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
  if (!IsConsole(handle)) return WriteAll(handle, message ? std::string(text) : WithCrLf(text));
  // A message starts at the left edge, also when a prompt or an answer
  // stands before the cursor.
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

}  // namespace ostrel::platform

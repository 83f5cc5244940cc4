#include "platform/console_device.h"

namespace ostrel::platform {
namespace {

// The virtual-key codes of Windows, which do not change.
constexpr std::uint16_t kCancelKey = 0x03;  // Ctrl-Break
constexpr std::uint16_t kEscapeKey = 0x1B;
constexpr std::uint16_t kAltKey = 0x12;
constexpr std::uint16_t kF11Key = 0x7A;
constexpr std::uint16_t kF12Key = 0x7B;

void AppendUtf8(std::string& bytes, char32_t c) {
  if (c < 0x80) {
    bytes += static_cast<char>(c);
    return;
  }
  const int more = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
  // The lead byte's ones count the bytes; each byte after it holds 6 bits.
  bytes += static_cast<char>((0xFF << (7 - more)) | (c >> (6 * more)));
  for (int shift = 6 * (more - 1); shift >= 0; shift -= 6) {
    bytes += static_cast<char>(0x80 | ((c >> shift) & 0x3F));
  }
}

}  // namespace

bool IsModifierKey(std::uint16_t virtualKey) {
  switch (virtualKey) {
    case 0x10: case 0x11: case 0x12:  // Shift, Ctrl, Alt
    case 0x14: case 0x90: case 0x91:  // Caps Lock, Num Lock, Scroll Lock
    case 0x5B: case 0x5C: case 0x5D:  // the Windows keys, the menu key
    case 0xA0: case 0xA1: case 0xA2: case 0xA3: case 0xA4: case 0xA5:  // left and right
      return true;
    default:
      return false;
  }
}

std::string ConsoleKeys::Codes(const KeyEvent& key) {
  char16_t ch = key.character;
  if (!key.down) {
    // A character typed as Alt and digits on the keypad comes with the release of Alt.
    if (key.virtualKey != kAltKey || ch == 0) return {};
  } else if (key.virtualKey == kCancelKey) {
    // A console that gives Ctrl-Break as a key rather than as a control
    // event: a break all the same, never the key code of Pause.
    ch = 3;
  } else if (ch == 0 && key.virtualKey == kEscapeKey) {
    // Windows gives Escape as the character 27, wine as the key code alone.
    ch = 27;
  }
  std::string codes;
  if (ch >= 0xD800 && ch <= 0xDBFF) {
    highSurrogate_ = ch;
    return {};
  }
  if (ch >= 0xDC00 && ch <= 0xDFFF) {
    if (highSurrogate_ == 0) return {};  // half a character is none
    AppendUtf8(codes, 0x10000 + ((static_cast<char32_t>(highSurrogate_) - 0xD800) << 10) +
                          (static_cast<char32_t>(ch) - 0xDC00));
  } else if (ch != 0) {
    AppendUtf8(codes, ch);
  } else if (!IsModifierKey(key.virtualKey)) {
    // The PC keyboard's scan code, as DOS gave it (Up 72, F1 59). F11 and
    // F12 came as 133 and 134 from the keyboard's extended interface.
    const std::uint16_t code = key.virtualKey == kF11Key   ? 133
                               : key.virtualKey == kF12Key ? 134
                                                           : key.scanCode;
    codes = std::string(1, '\0') + static_cast<char>(code);
  }
  highSurrogate_ = 0;
  // A key held down arrives once with a repeat count.
  std::string repeated;
  for (std::uint16_t i = 0; i < (key.repeat > 0 ? key.repeat : 1); ++i) repeated += codes;
  return repeated;
}

}  // namespace ostrel::platform

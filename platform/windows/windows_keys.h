// Turns a key event of the Windows console into a KeyCode.
//
// The Windows console reports each key press as a record with the key's virtual key code,
// its PC scan code, the character it typed (UTF-16) and the modifier keys held. KeyFromEvent
// is a pure function of that record, so it is compiled and tested on every system; only
// windows_console_win32.cpp feeds it real events. It gives the codes the PC BIOS gave (the
// names of keys.h), the same codes the terminal's key decoder (key_decoder.h) gives for the
// same keys: keep the two in step.
//
// Rules, in order: key releases give nothing (except the release of Alt that ends an
// Alt+numeric-keypad code, which carries the character typed); the modifier keys alone
// give nothing; Alt with a key gives its Alt code (Alt+letter the letter key's scan code
// negated, Alt+C -46), Alt with a numeric keypad digit nothing (it is part of an Alt code);
// the grey keys and F1 to F12 give their scan codes, with Alt, Ctrl or Shift their own (Alt
// before Ctrl before Shift, as the BIOS reports one code per key); Escape by its virtual
// key (wine gives it no character); Shift+Tab -15; Ctrl+2 and Ctrl+Space -3; a character
// its code page 437 byte (control characters 1 to 31 and 127 as they are, others only when
// code page 437 has them). AltGr (right Alt reported with left Ctrl) types characters.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/console/console.h"

namespace platform {

// One KEY_EVENT_RECORD, with plain types.
struct ConsoleKeyEvent {
  bool key_down = true;
  std::uint16_t virtual_key = 0;  // VK_*
  std::uint16_t scan_code = 0;
  std::uint16_t unicode_char = 0;  // UTF-16 code unit; 0 when the key types nothing
  std::uint32_t control_state = 0;  // *_PRESSED flags
};

// The values of the Windows headers, for building events on other systems.
// windows_console_win32.cpp checks them against <windows.h>.
namespace win {
inline constexpr std::uint32_t kRightAltPressed = 0x0001;
inline constexpr std::uint32_t kLeftAltPressed = 0x0002;
inline constexpr std::uint32_t kRightCtrlPressed = 0x0004;
inline constexpr std::uint32_t kLeftCtrlPressed = 0x0008;
inline constexpr std::uint32_t kShiftPressed = 0x0010;
inline constexpr std::uint32_t kEnhancedKey = 0x0100;

inline constexpr std::uint16_t kVkBack = 0x08;
inline constexpr std::uint16_t kVkTab = 0x09;
inline constexpr std::uint16_t kVkReturn = 0x0D;
inline constexpr std::uint16_t kVkShift = 0x10;
inline constexpr std::uint16_t kVkControl = 0x11;
inline constexpr std::uint16_t kVkMenu = 0x12;  // Alt
inline constexpr std::uint16_t kVkPause = 0x13;
inline constexpr std::uint16_t kVkCapital = 0x14;
inline constexpr std::uint16_t kVkEscape = 0x1B;
inline constexpr std::uint16_t kVkSpace = 0x20;
inline constexpr std::uint16_t kVkPrior = 0x21;  // PgUp
inline constexpr std::uint16_t kVkNext = 0x22;   // PgDn
inline constexpr std::uint16_t kVkEnd = 0x23;
inline constexpr std::uint16_t kVkHome = 0x24;
inline constexpr std::uint16_t kVkLeft = 0x25;
inline constexpr std::uint16_t kVkUp = 0x26;
inline constexpr std::uint16_t kVkRight = 0x27;
inline constexpr std::uint16_t kVkDown = 0x28;
inline constexpr std::uint16_t kVkInsert = 0x2D;
inline constexpr std::uint16_t kVkDelete = 0x2E;
inline constexpr std::uint16_t kVkLwin = 0x5B;
inline constexpr std::uint16_t kVkRwin = 0x5C;
inline constexpr std::uint16_t kVkApps = 0x5D;
inline constexpr std::uint16_t kVkNumpad0 = 0x60;
inline constexpr std::uint16_t kVkNumpad9 = 0x69;
inline constexpr std::uint16_t kVkF1 = 0x70;
inline constexpr std::uint16_t kVkF12 = 0x7B;
inline constexpr std::uint16_t kVkNumlock = 0x90;
inline constexpr std::uint16_t kVkScroll = 0x91;
inline constexpr std::uint16_t kVkLshift = 0xA0;  // ... kVkRmenu 0xA5
inline constexpr std::uint16_t kVkRmenu = 0xA5;
}  // namespace win

// The key the event gives, or nothing.
std::optional<KeyCode> KeyFromEvent(const ConsoleKeyEvent& event);

}  // namespace platform

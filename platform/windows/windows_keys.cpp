#include "platform/windows/windows_keys.h"

#include "platform/console/cp437.h"
#include "platform/console/keys.h"

namespace platform {
namespace {

// The keys without a character, plain and with a modifier held (the same rows as the key
// decoder's table). Shift leaves the grey keys unchanged on the PC keyboard.
struct GreyKey {
  std::uint16_t virtual_key;
  KeyCode plain, shift, ctrl, alt;
};

constexpr GreyKey kGreyKeys[] = {
    {win::kVkHome, key::kHome, key::kHome, key::kCtrlHome, key::kAltHome},
    {win::kVkUp, key::kUp, key::kUp, key::kCtrlUp, key::kAltUp},
    {win::kVkPrior, key::kPgUp, key::kPgUp, key::kCtrlPgUp, key::kAltPgUp},
    {win::kVkLeft, key::kLeft, key::kLeft, key::kCtrlLeft, key::kAltLeft},
    {win::kVkRight, key::kRight, key::kRight, key::kCtrlRight, key::kAltRight},
    {win::kVkEnd, key::kEnd, key::kEnd, key::kCtrlEnd, key::kAltEnd},
    {win::kVkDown, key::kDown, key::kDown, key::kCtrlDown, key::kAltDown},
    {win::kVkNext, key::kPgDn, key::kPgDn, key::kCtrlPgDn, key::kAltPgDn},
    {win::kVkInsert, key::kIns, key::kIns, key::kCtrlIns, key::kAltIns},
    {win::kVkDelete, key::kDel, key::kDel, key::kCtrlDel, key::kAltDel},
    {win::kVkF1 + 0, key::kF1, key::kShiftF1, key::kCtrlF1, key::kAltF1},
    {win::kVkF1 + 1, key::kF2, key::kShiftF2, key::kCtrlF2, key::kAltF2},
    {win::kVkF1 + 2, key::kF3, key::kShiftF3, key::kCtrlF3, key::kAltF3},
    {win::kVkF1 + 3, key::kF4, key::kShiftF4, key::kCtrlF4, key::kAltF4},
    {win::kVkF1 + 4, key::kF5, key::kShiftF5, key::kCtrlF5, key::kAltF5},
    {win::kVkF1 + 5, key::kF6, key::kShiftF6, key::kCtrlF6, key::kAltF6},
    {win::kVkF1 + 6, key::kF7, key::kShiftF7, key::kCtrlF7, key::kAltF7},
    {win::kVkF1 + 7, key::kF8, key::kShiftF8, key::kCtrlF8, key::kAltF8},
    {win::kVkF1 + 8, key::kF9, key::kShiftF9, key::kCtrlF9, key::kAltF9},
    {win::kVkF1 + 9, key::kF10, key::kShiftF10, key::kCtrlF10, key::kAltF10},
    {win::kVkF1 + 10, key::kF11, key::kShiftF11, key::kCtrlF11, key::kAltF11},
    {win::kVkF1 + 11, key::kF12, key::kShiftF12, key::kCtrlF12, key::kAltF12},
};

bool IsModifierKey(std::uint16_t vk) {
  return vk == win::kVkShift || vk == win::kVkControl || vk == win::kVkMenu || vk == win::kVkCapital ||
         vk == win::kVkNumlock || vk == win::kVkScroll || vk == win::kVkLwin || vk == win::kVkRwin ||
         vk == win::kVkApps || vk == win::kVkPause || (vk >= win::kVkLshift && vk <= win::kVkRmenu);
}

// The character's code page 437 byte: control characters and ASCII as they are, the rest
// only when code page 437 has it (a typed ☺ must not turn into Ctrl+A).
std::optional<KeyCode> CharacterKey(std::uint16_t ch) {
  if (ch == 0) return std::nullopt;
  if (ch < 0x80) return static_cast<KeyCode>(ch);
  int byte = UnicodeToCp437(ch);
  if (byte < 0x80) return std::nullopt;
  return static_cast<KeyCode>(byte);
}

// Alt with a key that types a character: the letter or digit key by its virtual key (the
// same on every keyboard layout), other keys by the character they type.
std::optional<KeyCode> AltKeyOf(const ConsoleKeyEvent& e) {
  char base = 0;
  if (e.virtual_key >= 'A' && e.virtual_key <= 'Z')
    base = static_cast<char>(e.virtual_key - 'A' + 'a');
  else if (e.virtual_key >= '0' && e.virtual_key <= '9')
    base = static_cast<char>(e.virtual_key);
  else if (e.unicode_char > 0x20 && e.unicode_char < 0x7F)
    base = static_cast<char>(e.unicode_char);
  if (const KeyCode alt = key::AltKeyOf(base); alt != 0) return alt;
  return std::nullopt;
}

}  // namespace

std::optional<KeyCode> KeyFromEvent(const ConsoleKeyEvent& e) {
  // Alt+numeric keypad digits: the character comes with the release of Alt.
  if (!e.key_down) return e.virtual_key == win::kVkMenu ? CharacterKey(e.unicode_char) : std::nullopt;
  if (IsModifierKey(e.virtual_key)) return std::nullopt;
  if (e.virtual_key == win::kVkEscape) return key::kEscape;

  const bool alt = (e.control_state & (win::kLeftAltPressed | win::kRightAltPressed)) != 0;
  const bool ctrl = (e.control_state & (win::kLeftCtrlPressed | win::kRightCtrlPressed)) != 0;
  const bool shift = (e.control_state & win::kShiftPressed) != 0;

  for (const GreyKey& k : kGreyKeys) {
    if (k.virtual_key != e.virtual_key) continue;
    if (alt) return k.alt;
    if (ctrl) return k.ctrl;
    if (shift) return k.shift;
    return k.plain;
  }

  // AltGr comes as right Alt with left Ctrl and types a character.
  const bool alt_gr = (e.control_state & win::kRightAltPressed) && (e.control_state & win::kLeftCtrlPressed) &&
                      e.unicode_char >= 0x20;
  if (alt && !alt_gr) {
    switch (e.virtual_key) {
      case win::kVkBack: return key::kAltBackspace;
      case win::kVkReturn: return key::kAltEnter;
      case win::kVkTab: return key::kAltTab;
      default: break;
    }
    if (e.virtual_key >= win::kVkNumpad0 && e.virtual_key <= win::kVkNumpad9) return std::nullopt;
    return AltKeyOf(e);
  }
  if (e.virtual_key == win::kVkTab && shift && !ctrl) return key::kShiftTab;
  if (e.unicode_char == 0) {
    if (ctrl && e.virtual_key == '2') return key::kCtrlAt;
    if (ctrl && e.virtual_key == win::kVkSpace) return static_cast<KeyCode>(' ');  // the PC's Ctrl+Space
    if (e.virtual_key == win::kVkReturn) return key::kEnter;
  }
  return CharacterKey(e.unicode_char);
}

}  // namespace platform

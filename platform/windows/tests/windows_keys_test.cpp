// The Windows console's key events as KeyCodes: a table of records as the console gives
// them (on Windows, and as wine gives them for the bytes of a terminal).
#include "platform/windows/windows_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console/keys.h"

namespace platform {
namespace {

using namespace win;

// Left Alt alone: KeyFromEvent treats left and right Alt alike, and the right one is tested
// separately where it matters.
constexpr std::uint32_t kNone = 0;
constexpr std::uint32_t kAlt = kLeftAltPressed;
constexpr std::uint32_t kCtrl = kLeftCtrlPressed;
constexpr std::uint32_t kShift = kShiftPressed;
// AltGr as the console reports it, right Alt with left Ctrl; KeyFromEvent counts it as AltGr only
// when the event carries a character of 0x20 or above, and otherwise as Alt.
constexpr std::uint32_t kAltGr = kRightAltPressed | kLeftCtrlPressed;

// One table row: the event handed to KeyFromEvent and the key expected, where an empty `want`
// means the event must give no key.
struct Case {
  const char* what;
  ConsoleKeyEvent event;
  std::optional<KeyCode> want;
};

// Field order matches the ConsoleKeyEvent the back end builds from a KEY_EVENT_RECORD: down flag,
// virtual key, scan code, UTF-16 character, control key state. KeyFromEvent never reads the scan
// code, so the scan codes below only mirror what a console sends.
ConsoleKeyEvent Down(std::uint16_t vk, std::uint16_t scan, std::uint16_t ch, std::uint32_t state) {
  return {true, vk, scan, ch, state};
}
ConsoleKeyEvent Up(std::uint16_t vk, std::uint16_t scan, std::uint16_t ch, std::uint32_t state) {
  return {false, vk, scan, ch, state};
}

// Named so that table rows expecting no key read like the others.
const std::optional<KeyCode> kNothing = std::nullopt;

// Presence is compared first so that a row expecting no key fails cleanly instead of dereferencing
// an empty optional.
void ExpectCases(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<KeyCode> got = KeyFromEvent(c.event);
    EXPECT_EQ(got.has_value(), c.want.has_value());
    if (got && c.want) {
      EXPECT_EQ(*got, *c.want);
    }
  }
}

// Mostly the fall-through path: no Alt, not a grey key, so the character decides. For example é
// (0xE9) maps through UnicodeToCp437 to 0x82, while a character whose code page 437 byte is below
// 0x80 gives nothing.
TEST(WindowsKeys, CharactersAndControlKeys) {
  ExpectCases({
      {"a", Down('A', 0x1E, 'a', kNone), 'a'},
      {"Shift+A", Down('A', 0x1E, 'A', kShift), 'A'},
      {"digit", Down('3', 0x04, '3', kNone), '3'},
      {"blank", Down(kVkSpace, 0x39, ' ', kNone), ' '},
      {"Enter", Down(kVkReturn, 0x1C, '\r', kNone), key::kEnter},
      {"keypad Enter", Down(kVkReturn, 0x1C, '\r', kEnhancedKey), key::kEnter},
      {"Ctrl+Enter types LF, as on the PC", Down(kVkReturn, 0x1C, '\n', kCtrl), 10},
      {"Backspace", Down(kVkBack, 0x0E, 8, kNone), key::kBackspace},
      {"Ctrl+Backspace types DEL, as on the PC", Down(kVkBack, 0x0E, 0x7F, kCtrl), 127},
      {"Tab", Down(kVkTab, 0x0F, '\t', kNone), key::kTab},
      {"Shift+Tab", Down(kVkTab, 0x0F, '\t', kShift), key::kShiftTab},
      {"Ctrl+A", Down('A', 0x1E, 1, kCtrl), key::kCtrlA},
      {"Ctrl+C is a key with processed input off", Down('C', 0x2E, 3, kCtrl), key::kCtrlC},
      {"Ctrl+Z", Down('Z', 0x2C, 26, kCtrl), 26},
      {"Ctrl+2 types NUL: scan code 3", Down('2', 0x03, 0, kCtrl), key::kCtrlAt},
      {"wine: a terminal's NUL as Ctrl+Shift+2", Down('2', 0x03, 0, kCtrl | kShift), key::kCtrlAt},
      {"Ctrl+Space is a blank on the PC", Down(kVkSpace, 0x39, 0, kCtrl), ' '},
      {"é", Down(0xDE, 0x28, 0xE9, kNone), 0x82},
      {"wine: é from a terminal has no key", Down(0, 0, 0xE9, kNone), 0x82},
      {"½", Down(0, 0, 0xBD, kNone), 0xAB},
      {"box line", Down(0, 0, 0x2502, kNone), 0xB3},
      {"☺ is not Ctrl+A", Down(0, 0, 0x263A, kNone), kNothing},
      {"€ has no code page 437 byte", Down(0, 0, 0x20AC, kNone), kNothing},
      {"half of a surrogate pair", Down(0, 0, 0xD83D, kNone), kNothing},
      {"AltGr types its character", Down('Q', 0x10, '@', kAltGr), '@'},
      {"AltGr+E types €: none", Down('E', 0x12, 0x20AC, kAltGr), kNothing},
      {"keypad 5 with Num Lock off", Down(0x0C, 0x4C, 0, kNone), kNothing},
      {"keypad digit with Num Lock on", Down(kVkNumpad0 + 7, 0x47, '7', kNone), '7'},
  });
}

// Escape is matched by its virtual key before any modifier is read, so Alt, Shift or a missing
// character all still give Escape.
TEST(WindowsKeys, EscapeByItsVirtualKey) {
  ExpectCases({
      {"Escape with its character (Windows)", Down(kVkEscape, 0x01, 0x1B, kNone), key::kEscape},
      {"wine: Escape without a character", Down(kVkEscape, 0x01, 0, kNone), key::kEscape},
      {"wine: ESC ESC as Alt+Escape", Down(kVkEscape, 0x01, 0x1B, kAlt), key::kEscape},
      {"Shift+Escape", Down(kVkEscape, 0x01, 0x1B, kShift), key::kEscape},
  });
}

// Only a release of the Alt key itself yields a key: the character typed by an Alt+keypad code,
// e.g. 0x2592 becoming 0xB1. A release with no character and every other release give nothing.
TEST(WindowsKeys, ReleasesAndModifiersAloneGiveNothing) {
  ExpectCases({
      {"release of a letter", Up('A', 0x1E, 'a', kNone), kNothing},
      {"release of Up", Up(kVkUp, 0x48, 0, kNone), kNothing},
      {"release of Escape", Up(kVkEscape, 0x01, 0x1B, kNone), kNothing},
      {"Shift", Down(kVkShift, 0x2A, 0, kShift), kNothing},
      {"Ctrl", Down(kVkControl, 0x1D, 0, kCtrl), kNothing},
      {"Alt", Down(kVkMenu, 0x38, 0, kAlt), kNothing},
      {"left Shift by its own code", Down(kVkLshift, 0x2A, 0, kShift), kNothing},
      {"right Alt by its own code", Down(kVkRmenu, 0x38, 0, kRightAltPressed | kEnhancedKey), kNothing},
      {"Caps Lock", Down(kVkCapital, 0x3A, 0, kNone), kNothing},
      {"Num Lock", Down(kVkNumlock, 0x45, 0, kEnhancedKey), kNothing},
      {"Windows key", Down(kVkLwin, 0x5B, 0, kEnhancedKey), kNothing},
      {"Pause", Down(kVkPause, 0x45, 0, kNone), kNothing},
      {"wine: a sequence it does not know", Down(0, 0, 0, kNone), kNothing},
      {"Alt released after Alt+2,5,0 on the keypad", Up(kVkMenu, 0x38, 0x2592, kNone), 0xB1},
      {"Alt released after nothing was typed", Up(kVkMenu, 0x38, 0, kNone), kNothing},
      {"keypad digit while Alt is held: part of an Alt code", Down(kVkNumpad0 + 2, 0x50, 0, kAlt), kNothing},
  });
}

// The grey keys and F1 to F12 carry no character; each resolves by table lookup on its virtual key
// with one code per modifier.
TEST(WindowsKeys, GreyAndFunctionKeysWithModifiers) {
  struct Grey {
    const char* name;
    std::uint16_t vk, scan;
    KeyCode plain, shift, ctrl, alt;
  };
  const Grey greys[] = {
      {"Home", kVkHome, 0x47, key::kHome, key::kHome, key::kCtrlHome, key::kAltHome},
      {"Up", kVkUp, 0x48, key::kUp, key::kUp, key::kCtrlUp, key::kAltUp},
      {"PgUp", kVkPrior, 0x49, key::kPgUp, key::kPgUp, key::kCtrlPgUp, key::kAltPgUp},
      {"Left", kVkLeft, 0x4B, key::kLeft, key::kLeft, key::kCtrlLeft, key::kAltLeft},
      {"Right", kVkRight, 0x4D, key::kRight, key::kRight, key::kCtrlRight, key::kAltRight},
      {"End", kVkEnd, 0x4F, key::kEnd, key::kEnd, key::kCtrlEnd, key::kAltEnd},
      {"Down", kVkDown, 0x50, key::kDown, key::kDown, key::kCtrlDown, key::kAltDown},
      {"PgDn", kVkNext, 0x51, key::kPgDn, key::kPgDn, key::kCtrlPgDn, key::kAltPgDn},
      {"Ins", kVkInsert, 0x52, key::kIns, key::kIns, key::kCtrlIns, key::kAltIns},
      {"Del", kVkDelete, 0x53, key::kDel, key::kDel, key::kCtrlDel, key::kAltDel},
      {"F1", kVkF1, 0x3B, key::kF1, key::kShiftF1, key::kCtrlF1, key::kAltF1},
      {"F5", kVkF1 + 4, 0x3F, key::kF5, key::kShiftF5, key::kCtrlF5, key::kAltF5},
      {"F10", kVkF1 + 9, 0x44, key::kF10, key::kShiftF10, key::kCtrlF10, key::kAltF10},
      {"F11", kVkF1 + 10, 0x57, key::kF11, key::kShiftF11, key::kCtrlF11, key::kAltF11},
      {"F12", kVkF12, 0x58, key::kF12, key::kShiftF12, key::kCtrlF12, key::kAltF12},
  };
  for (const Grey& g : greys) {
    // KeyFromEvent ignores the enhanced-key flag, so both variants must give the same codes.
    for (std::uint32_t extra : {kNone, kEnhancedKey}) {  // grey block or keypad with Num Lock off
      SCOPED_TRACE(std::string(g.name) + (extra ? " (grey)" : ""));
      EXPECT_EQ(KeyFromEvent(Down(g.vk, g.scan, 0, extra)), g.plain);
      EXPECT_EQ(KeyFromEvent(Down(g.vk, g.scan, 0, extra | kShift)), g.shift);
      EXPECT_EQ(KeyFromEvent(Down(g.vk, g.scan, 0, extra | kCtrl)), g.ctrl);
      // Either Ctrl key selects the Ctrl column, since both flags are tested together.
      EXPECT_EQ(KeyFromEvent(Down(g.vk, g.scan, 0, extra | kRightCtrlPressed)), g.ctrl);
      EXPECT_EQ(KeyFromEvent(Down(g.vk, g.scan, 0, extra | kAlt)), g.alt);
      // Alt before Ctrl before Shift: the BIOS reports one code per key.
      EXPECT_EQ(KeyFromEvent(Down(g.vk, g.scan, 0, extra | kAlt | kCtrl | kShift)), g.alt);
      // Ctrl is checked before Shift, so Ctrl+Shift gives the Ctrl code; only F1 to F12 have a
      // distinct Shift code at all.
      EXPECT_EQ(KeyFromEvent(Down(g.vk, g.scan, 0, extra | kCtrl | kShift)), g.ctrl);
    }
  }
}

// The letter and digit keys are taken by virtual key, so the scan code and typed character do not
// matter, as the AZERTY row shows. Alt+Ctrl+C counts as Alt because left Alt is not the right Alt
// of AltGr. Other keys go by their character, which must lie in 0x21-0x7E: é and the blank fall
// outside, so they give nothing. Backspace, Enter and Tab are matched before that, which is why
// DEL under Alt+Ctrl still gives Alt+Backspace.
TEST(WindowsKeys, AltWithAKeyGivesItsAltCode) {
  ExpectCases({
      {"Alt+C", Down('C', 0x2E, 'c', kAlt), key::kAltC},
      {"Alt+R", Down('R', 0x13, 'r', kAlt), key::kAltR},
      {"right Alt+C", Down('C', 0x2E, 'c', kRightAltPressed), key::kAltC},
      {"Alt+Shift+C", Down('C', 0x2E, 'C', kAlt | kShift), key::kAltC},
      {"Alt+C without a character", Down('C', 0x2E, 0, kAlt), key::kAltC},
      {"Alt+Ctrl+C", Down('C', 0x2E, 3, kAlt | kCtrl), key::kAltC},
      // The letter is the key's, whatever scan code the layout gives it (AZERTY's A).
      {"Alt+A on an AZERTY keyboard", Down('A', 0x10, 'a', kAlt), key::kAltA},
      {"Alt+Q", Down('Q', 0x10, 'q', kAlt), key::kAltQ},
      {"Alt+M", Down('M', 0x32, 'm', kAlt), key::kAltM},
      {"Alt+1", Down('1', 0x02, '1', kAlt), key::kAlt1},
      {"Alt+0", Down('0', 0x0B, '0', kAlt), key::kAlt0},
      {"Alt+-", Down(0xBD, 0x0C, '-', kAlt), key::kAltMinus},
      {"Alt+=", Down(0xBB, 0x0D, '=', kAlt), key::kAltEquals},
      {"Alt+[", Down(0xDB, 0x1A, '[', kAlt), key::kAltLeftBracket},
      {"Alt+;", Down(0xBA, 0x27, ';', kAlt), key::kAltSemicolon},
      {"Alt+/", Down(0xBF, 0x35, '/', kAlt), key::kAltSlash},
      {"Alt+Backspace", Down(kVkBack, 0x0E, 8, kAlt), key::kAltBackspace},
      {"wine: ESC DEL as Alt+Ctrl+Backspace", Down(kVkBack, 0x0E, 0x7F, kAlt | kCtrl), key::kAltBackspace},
      {"Alt+Enter", Down(kVkReturn, 0x1C, '\r', kAlt), key::kAltEnter},
      {"Alt+Tab", Down(kVkTab, 0x0F, '\t', kAlt), key::kAltTab},
      {"Alt+é has no PC key", Down(0, 0, 0xE9, kAlt), kNothing},
      {"Alt+Space has no code here", Down(kVkSpace, 0x39, ' ', kAlt), kNothing},
  });
}

}  // namespace
}  // namespace platform

#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/keys.h"

namespace platform {
namespace {

struct Case {
  std::string bytes;
  bool timed_out;
  DecodeKind kind;
  KeyCode key;
  std::size_t used;
};

std::string Show(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    char buf[8];
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
    } else {
      snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out;
}

DecodeResult Decode(const std::string& s, bool timed_out, std::span<const KeySequence> keys = {}) {
  return DecodeKey(std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()), timed_out, keys);
}

void ExpectCases(const std::vector<Case>& cases, std::span<const KeySequence> keys = {}) {
  for (const Case& c : cases) {
    DecodeResult r = Decode(c.bytes, c.timed_out, keys);
    EXPECT_EQ(r.kind, c.kind) << Show(c.bytes) << " timed_out=" << c.timed_out;
    EXPECT_EQ(r.key, c.key) << Show(c.bytes) << " timed_out=" << c.timed_out;
    EXPECT_EQ(r.used, c.used) << Show(c.bytes) << " timed_out=" << c.timed_out;
  }
}

constexpr auto K = DecodeKind::kKey;
constexpr auto M = DecodeKind::kNeedMore;
constexpr auto I = DecodeKind::kIgnored;

TEST(KeyDecoder, Characters) {
  ExpectCases({
      {"a", false, K, 'a', 1},
      {"ab", false, K, 'a', 1},  // one key at a time
      {"Z", false, K, 'Z', 1},
      {" ", false, K, ' ', 1},
      {"~", false, K, '~', 1},
      {"\x01", false, K, key::kCtrlA, 1},      // Ctrl+A
      {"\x03", false, K, key::kCtrlC, 1},      // Ctrl+C is a key in raw mode
      {"\x1a", false, K, 26, 1},               // Ctrl+Z
      {"\x7f", false, K, key::kBackspace, 1},  // DEL from the Backspace key
      {"\x08", false, K, key::kBackspace, 1},  // Ctrl+H / Backspace
      {"\r", false, K, key::kEnter, 1},
      {"\n", false, K, key::kEnter, 1},
      {"\t", false, K, key::kTab, 1},
      {std::string(1, '\0'), false, K, key::kCtrlAt, 1},  // Ctrl+2 / Ctrl+Space
  });
}

TEST(KeyDecoder, Utf8ToCodePage437) {
  ExpectCases({
      {"\xC3\xA9", false, K, 0x82, 2},       // é
      {"\xC3\x87", false, K, 0x80, 2},       // Ç
      {"\xC2\xBD", false, K, 0xAB, 2},       // ½
      {"\xC2\xA0", false, K, 0xFF, 2},       // no-break space
      {"\xE2\x96\x91", false, K, 0xB0, 3},   // ░
      {"\xCE\xB1", false, K, 0xE0, 2},       // α
      {"\xC3\xA9x", false, K, 0x82, 2},
      {"\xE2\x82\xAC", false, I, 0, 3},      // € has no code page 437 byte
      {"\xF0\x9F\x98\x80", false, I, 0, 4},  // emoji
      {"\xE2\x98\xBA", false, I, 0, 3},      // typed ☺ must not become Ctrl+A
      {"\xC3", false, M, 0, 0},              // split over reads
      {"\xE2\x96", false, M, 0, 0},
      {"\xC3", true, I, 0, 1},               // cut short for good
      {"\x80", false, I, 0, 1},              // stray continuation byte
      {"\x9B", false, I, 0, 1},              // 8-bit CSI is never taken as one
      {"\xFF", false, I, 0, 1},
      {"\xC3" "a", false, I, 0, 1},          // broken character: the a survives
  });
}

TEST(KeyDecoder, LoneEscapeNeedsTheTimeout) {
  ExpectCases({
      {"\x1b", false, M, 0, 0},
      {"\x1b", true, K, key::kEscape, 1},
      {"\x1b\x1b", false, M, 0, 0},
      {"\x1b\x1b", true, K, key::kEscape, 1},   // Escape twice: one at a time
      {"\x1b\r", false, K, key::kAltEnter, 2},  // Alt+Enter
      {"\x1b\x01", false, K, key::kEscape, 1},  // Escape, then Ctrl+A comes next
  });
}

TEST(KeyDecoder, ExtendedKeysAndVariants) {
  ExpectCases({
      // Arrows: CSI (normal cursor mode) and SS3 (application mode).
      {"\x1b[A", false, K, key::kUp, 3}, {"\x1b[B", false, K, key::kDown, 3},
      {"\x1b[C", false, K, key::kRight, 3}, {"\x1b[D", false, K, key::kLeft, 3},
      {"\x1bOA", false, K, key::kUp, 3}, {"\x1bOB", false, K, key::kDown, 3},
      {"\x1bOC", false, K, key::kRight, 3}, {"\x1bOD", false, K, key::kLeft, 3},
      // Home and End in every form terminals use.
      {"\x1b[H", false, K, key::kHome, 3}, {"\x1bOH", false, K, key::kHome, 3},
      {"\x1b[1~", false, K, key::kHome, 4}, {"\x1b[7~", false, K, key::kHome, 4},
      {"\x1b[F", false, K, key::kEnd, 3}, {"\x1bOF", false, K, key::kEnd, 3},
      {"\x1b[4~", false, K, key::kEnd, 4}, {"\x1b[8~", false, K, key::kEnd, 4},
      {"\x1b[2~", false, K, key::kIns, 4}, {"\x1b[3~", false, K, key::kDel, 4},
      {"\x1b[5~", false, K, key::kPgUp, 4}, {"\x1b[6~", false, K, key::kPgDn, 4},
      // Function keys: SS3 (xterm), CSI n~ (VT220, rxvt), Linux console.
      {"\x1bOP", false, K, key::kF1, 3}, {"\x1bOQ", false, K, key::kF2, 3},
      {"\x1bOR", false, K, key::kF3, 3}, {"\x1bOS", false, K, key::kF4, 3},
      {"\x1b[11~", false, K, key::kF1, 5}, {"\x1b[12~", false, K, key::kF2, 5},
      {"\x1b[13~", false, K, key::kF3, 5}, {"\x1b[14~", false, K, key::kF4, 5},
      {"\x1b[15~", false, K, key::kF5, 5}, {"\x1b[17~", false, K, key::kF6, 5},
      {"\x1b[18~", false, K, key::kF7, 5}, {"\x1b[19~", false, K, key::kF8, 5},
      {"\x1b[20~", false, K, key::kF9, 5}, {"\x1b[21~", false, K, key::kF10, 5},
      {"\x1b[23~", false, K, key::kF11, 5}, {"\x1b[24~", false, K, key::kF12, 5},
      {"\x1b[[A", false, K, key::kF1, 4}, {"\x1b[[B", false, K, key::kF2, 4},
      {"\x1b[[C", false, K, key::kF3, 4}, {"\x1b[[D", false, K, key::kF4, 4},
      {"\x1b[[E", false, K, key::kF5, 4},
      {"\x1b[Z", false, K, key::kShiftTab, 3},  // Shift+Tab
      // Keypad in application mode gives its characters.
      {"\x1bOM", false, K, key::kEnter, 3}, {"\x1bOq", false, K, '1', 3}, {"\x1bOk", false, K, '+', 3},
  });
}

TEST(KeyDecoder, Modifiers) {
  ExpectCases({
      {"\x1b[1;5A", false, K, key::kCtrlUp, 6},     // Ctrl+Up
      {"\x1b[1;5D", false, K, key::kCtrlLeft, 6},   // Ctrl+Left
      {"\x1b[1;5C", false, K, key::kCtrlRight, 6},  // Ctrl+Right
      {"\x1b[1;3B", false, K, key::kAltDown, 6},    // Alt+Down
      {"\x1b[1;2A", false, K, key::kUp, 6},         // Shift+Up is Up on the PC
      {"\x1b[1;5H", false, K, key::kCtrlHome, 6},   // Ctrl+Home
      {"\x1b[5;5~", false, K, key::kCtrlPgUp, 6},   // Ctrl+PgUp
      {"\x1b[3;3~", false, K, key::kAltDel, 6},     // Alt+Del
      {"\x1b[1;2P", false, K, key::kShiftF1, 6},    // Shift+F1
      {"\x1b[15;5~", false, K, key::kCtrlF5, 7},    // Ctrl+F5
      {"\x1b[24;3~", false, K, key::kAltF12, 7},    // Alt+F12
      {"\x1b[1;7A", false, K, key::kAltUp, 6},      // Ctrl+Alt: Alt wins
      {"\x1bO5D", false, K, key::kCtrlLeft, 4},     // old SS3 form with modifier
      {"\x1b[5^", false, K, key::kCtrlPgUp, 4},     // rxvt Ctrl+PgUp
      {"\x1b[2$", false, K, key::kIns, 4},          // rxvt Shift+Ins
      {"\x1b[a", false, K, key::kUp, 3},            // rxvt Shift+Up
      {"\x1bOd", false, K, key::kCtrlLeft, 3},      // rxvt Ctrl+Left
      {"\x1b\x1b[A", false, K, key::kAltUp, 4},     // Alt+Up as ESC prefix
      {"\x1b\x1bOP", false, K, key::kAltF1, 4},     // Alt+F1
  });
}

TEST(KeyDecoder, AltKeysFromEscPrefix) {
  ExpectCases({
      {"\x1br", false, K, key::kAltR, 2},     {"\x1bR", false, K, key::kAltR, 2},
      {"\x1b" "c", false, K, key::kAltC, 2},  {"\x1bq", false, K, key::kAltQ, 2},
      {"\x1bp", false, K, key::kAltP, 2},     {"\x1b" "a", false, K, key::kAltA, 2},
      {"\x1bl", false, K, key::kAltL, 2},     {"\x1bz", false, K, key::kAltZ, 2},
      {"\x1bm", false, K, key::kAltM, 2},     {"\x1b" "1", false, K, key::kAlt1, 2},
      {"\x1b" "9", false, K, key::kAlt9, 2},  {"\x1b" "0", false, K, key::kAlt0, 2},
      {"\x1b-", false, K, key::kAltMinus, 2}, {"\x1b=", false, K, key::kAltEquals, 2},
      {"\x1b\x7f", false, K, key::kAltBackspace, 2},  // Alt+Backspace
      {"\x1bO", true, K, key::kAltO, 2},              // Alt+O once nothing follows
      {"\x1b[", true, K, key::kAltLeftBracket, 2},    // Alt+[ once nothing follows
      {"\x1bO", false, M, 0, 0},
      {"\x1b[", false, M, 0, 0},
      {"\x1b[\x1b", false, K, key::kAltLeftBracket, 2},  // Alt+[ then Escape
      {"\x1bO\r", false, K, key::kAltO, 2},              // Alt+O then Enter
      {"\x1b~", false, I, 0, 2},                         // Alt with a character no PC key gives alone
      {"\x1b\xC3\xA9", false, I, 0, 3},
  });
}

TEST(KeyDecoder, PartialSequencesWaitThenGiveUp) {
  ExpectCases({
      {"\x1b[1", false, M, 0, 0},
      {"\x1b[1;", false, M, 0, 0},
      {"\x1b[1;5", false, M, 0, 0},
      {"\x1b[[", false, M, 0, 0},
      {"\x1b\x1b[", false, M, 0, 0},
      {"\x1b[1", true, I, 0, 3},
      {"\x1b[15;5", true, I, 0, 6},
      {"\x1b[[", true, I, 0, 3},
  });
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWholeAndSpareTheNextKey) {
  ExpectCases({
      {"\x1b[99~x", false, I, 0, 5},       // unknown number
      {"\x1b[?1;2cx", false, I, 0, 7},     // device attributes reply
      {"\x1b[200~x", false, I, 0, 6},      // bracketed paste start
      {"\x1b[1;2;3;4;5Ax", false, I, 0, 12},
      {"\x1b[Ex", false, I, 0, 3},         // keypad 5
      {"\x1b[Gx", false, I, 0, 3},
      {"\x1b[2 qx", false, I, 0, 5},       // intermediate byte
      {"\x1b[1\x1b[A", false, I, 0, 3},    // cut short by the next key's ESC
      {"\x1b[1\rx", false, I, 0, 3},       // cut short by Enter: Enter survives
      {"\x1b[[Zx", false, I, 0, 4},
      {"\x1bOzx", false, I, 0, 3},
      {"\x1b[" + std::string(40, '1') + "~", false, I, 0, 32},  // over-long: dropped in pieces
  });
}

TEST(KeyDecoder, TerminalDescriptionKeysComeFirst) {
  const std::vector<KeySequence> keys = {
      {"\x1b[G", key::kHome},       // a terminal that sends this for Home
      {"\x1b[25~", key::kShiftF1},  // Shift+F1 as F13
      {"\x1bXYZ", key::kF4},        // odd own sequence
      {"\x7f", 99},                 // single bytes are never taken from the description
  };
  ExpectCases(
      {
          {"\x1b[G", false, K, key::kHome, 3},
          {"\x1b[25~", false, K, key::kShiftF1, 5},
          {"\x1bXYZ", false, K, key::kF4, 4},
          {"\x1bXY", false, M, 0, 0},
          {"\x1bX", false, M, 0, 0},
          {"\x1bX", true, K, key::kAltX, 2},  // Alt+X after all
          {"\x7f", false, K, key::kBackspace, 1},
          {"\x1b[A", false, K, key::kUp, 3},
      },
      keys);
}

// Feeding a stream key by key, as the terminal back end does, loses nothing.
TEST(KeyDecoder, StreamOfKeysDecodesInOrder) {
  const std::string stream = "a\x1b[A\x1bOP\x1br\xC3\xA9\x1b[99~\x7f\r\x1b[[E\x1b[1;5C";
  const std::vector<KeyCode> want = {'a',      key::kUp,    key::kF1,  key::kAltR, 0x82,
                                     key::kBackspace, key::kEnter, key::kF5, key::kCtrlRight};
  std::vector<KeyCode> got;
  std::size_t at = 0;
  while (at < stream.size()) {
    DecodeResult r = Decode(stream.substr(at), false);
    if (r.kind == DecodeKind::kNeedMore) r = Decode(stream.substr(at), true);
    ASSERT_GT(r.used, 0u);
    if (r.kind == DecodeKind::kKey) got.push_back(r.key);
    at += r.used;
  }
  EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace platform

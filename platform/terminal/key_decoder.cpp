#include "platform/terminal/key_decoder.h"

#include <algorithm>
#include <string_view>

#include "platform/console/cp437.h"
#include "platform/console/keys.h"

namespace platform {
namespace {

constexpr std::uint8_t kEsc = 0x1B;

// Keys without a character and their PC scan codes, plain and with a modifier held.
// Shift leaves the grey keys unchanged on the PC keyboard.
struct ModdedKey {
  KeyCode plain, shift, ctrl, alt;
};

// Rows of kModded (indexes, not key codes).
enum Base : int {
  kHome, kUp, kPgUp, kLeft, kRight, kEnd, kDown, kPgDn, kIns, kDel,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12, kBaseCount
};

constexpr ModdedKey kModded[kBaseCount] = {
    {key::kHome, key::kHome, key::kCtrlHome, key::kAltHome},
    {key::kUp, key::kUp, key::kCtrlUp, key::kAltUp},
    {key::kPgUp, key::kPgUp, key::kCtrlPgUp, key::kAltPgUp},
    {key::kLeft, key::kLeft, key::kCtrlLeft, key::kAltLeft},
    {key::kRight, key::kRight, key::kCtrlRight, key::kAltRight},
    {key::kEnd, key::kEnd, key::kCtrlEnd, key::kAltEnd},
    {key::kDown, key::kDown, key::kCtrlDown, key::kAltDown},
    {key::kPgDn, key::kPgDn, key::kCtrlPgDn, key::kAltPgDn},
    {key::kIns, key::kIns, key::kCtrlIns, key::kAltIns},
    {key::kDel, key::kDel, key::kCtrlDel, key::kAltDel},
    {key::kF1, key::kShiftF1, key::kCtrlF1, key::kAltF1},
    {key::kF2, key::kShiftF2, key::kCtrlF2, key::kAltF2},
    {key::kF3, key::kShiftF3, key::kCtrlF3, key::kAltF3},
    {key::kF4, key::kShiftF4, key::kCtrlF4, key::kAltF4},
    {key::kF5, key::kShiftF5, key::kCtrlF5, key::kAltF5},
    {key::kF6, key::kShiftF6, key::kCtrlF6, key::kAltF6},
    {key::kF7, key::kShiftF7, key::kCtrlF7, key::kAltF7},
    {key::kF8, key::kShiftF8, key::kCtrlF8, key::kAltF8},
    {key::kF9, key::kShiftF9, key::kCtrlF9, key::kAltF9},
    {key::kF10, key::kShiftF10, key::kCtrlF10, key::kAltF10},
    {key::kF11, key::kShiftF11, key::kCtrlF11, key::kAltF11},
    {key::kF12, key::kShiftF12, key::kCtrlF12, key::kAltF12},
};

// xterm modifier parameter minus one: bit 0 Shift, bit 1 Alt, bit 2 Ctrl. Alt wins over
// Ctrl over Shift, as the PC BIOS reports one scan code per key.
KeyCode WithModifiers(int base, int mods) {
  const ModdedKey& k = kModded[base];
  if (mods & 2) return k.alt;
  if (mods & 4) return k.ctrl;
  if (mods & 1) return k.shift;
  return k.plain;
}

// The Alt form of a key already decoded (for ESC ESC [A and the like).
KeyCode AltOf(KeyCode key) {
  for (const ModdedKey& k : kModded)
    if (k.plain == key || k.shift == key || k.ctrl == key) return k.alt;
  return 0;
}

// CSI n ~ (VT220, xterm, screen, tmux, rxvt, Linux console).
struct TildeKey {
  int number;
  Base base;
};
constexpr TildeKey kTildeKeys[] = {
    {1, kHome}, {2, kIns},  {3, kDel},  {4, kEnd},  {5, kPgUp}, {6, kPgDn}, {7, kHome}, {8, kEnd},
    {11, kF1},  {12, kF2},  {13, kF3},  {14, kF4},  {15, kF5},  {17, kF6},  {18, kF7},  {19, kF8},
    {20, kF9},  {21, kF10}, {23, kF11}, {24, kF12},
};

// CSI or SS3 with a letter as final byte. Lower-case arrows are rxvt's shifted (CSI) and
// control (SS3) arrows.
struct FinalKey {
  char final_byte;
  Base base;
  int mods;  // modifier bits implied by the final byte itself
};
constexpr FinalKey kFinalKeys[] = {
    {'A', kUp, 0},   {'B', kDown, 0}, {'C', kRight, 0}, {'D', kLeft, 0}, {'H', kHome, 0},
    {'F', kEnd, 0},  {'P', kF1, 0},   {'Q', kF2, 0},    {'R', kF3, 0},   {'S', kF4, 0},
};
constexpr FinalKey kRxvtCsiArrows[] = {{'a', kUp, 1}, {'b', kDown, 1}, {'c', kRight, 1}, {'d', kLeft, 1}};
constexpr FinalKey kRxvtSs3Arrows[] = {{'a', kUp, 4}, {'b', kDown, 4}, {'c', kRight, 4}, {'d', kLeft, 4}};

// The numeric keypad in application mode (SS3 forms) gives its characters.
constexpr std::string_view kKeypadFinals = "MjklmnopqrstuvwxyX";
constexpr std::string_view kKeypadChars = "\r*+,-./0123456789=";

// Longest CSI we bother to parse; anything longer is junk and dropped in pieces.
constexpr std::size_t kMaxSequence = 32;

DecodeResult Key(KeyCode key, std::size_t used) { return {DecodeKind::kKey, key, used}; }
DecodeResult Ignored(std::size_t used) { return {DecodeKind::kIgnored, 0, used}; }
DecodeResult NeedMore() { return {DecodeKind::kNeedMore, 0, 0}; }

DecodeResult AltChar(std::uint8_t ch) {
  char lower = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : static_cast<char>(ch);
  const KeyCode alt = key::AltKeyOf(lower);
  return alt != 0 ? Key(alt, 2) : Ignored(2);
}

// One UTF-8 character starting at p[0] (>= 0x80).
DecodeResult DecodeUtf8(std::span<const std::uint8_t> p, bool timed_out) {
  std::uint8_t b = p[0];
  std::size_t len = (b >= 0xC2 && b <= 0xDF) ? 2 : (b >= 0xE0 && b <= 0xEF) ? 3 : (b >= 0xF0 && b <= 0xF4) ? 4 : 0;
  if (len == 0) return Ignored(1);
  char32_t cp = b & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
  for (std::size_t i = 1; i < len; ++i) {
    if (i >= p.size()) return timed_out ? Ignored(i) : NeedMore();
    if ((p[i] & 0xC0) != 0x80) return Ignored(i);
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  int byte = UnicodeToCp437(cp);
  // Only the upper half: a typed ☺ must not turn into Ctrl+A.
  if (byte < 0x80) return Ignored(len);
  return Key(static_cast<KeyCode>(byte), len);
}

// Parameters of a CSI: numbers separated by ';' (missing ones are 0).
struct Params {
  int value[4] = {0, 0, 0, 0};
  int count = 0;
  bool odd = false;  // private markers or other bytes that no key sends
};

Params ParseParams(std::span<const std::uint8_t> bytes) {
  Params p;
  p.count = bytes.empty() ? 0 : 1;
  int i = 0;
  for (std::uint8_t b : bytes) {
    if (b >= '0' && b <= '9') {
      if (p.value[i] < 10000) p.value[i] = p.value[i] * 10 + (b - '0');
    } else if (b == ';') {
      if (++i >= 4) {
        p.odd = true;
        break;
      }
      p.count = i + 1;
    } else {
      p.odd = true;
    }
  }
  return p;
}

// Modifier bits from an xterm modifier parameter (2 = Shift ... 8 = Shift+Alt+Ctrl).
int ModsFromParam(int param) { return param >= 2 && param <= 16 ? (param - 1) & 7 : 0; }

const FinalKey* FindFinal(std::span<const FinalKey> table, std::uint8_t final_byte) {
  for (const FinalKey& k : table)
    if (static_cast<std::uint8_t>(k.final_byte) == final_byte) return &k;
  return nullptr;
}

// A complete CSI: ESC [ params final, `used` bytes long.
DecodeResult KeyFromCsi(std::span<const std::uint8_t> params_bytes, std::uint8_t final_byte, std::size_t used) {
  Params p = ParseParams(params_bytes);
  if (p.odd) return Ignored(used);
  if (final_byte == '~' || final_byte == '$' || final_byte == '^' || final_byte == '@') {
    int mods = p.count >= 2 ? ModsFromParam(p.value[1]) : 0;
    if (final_byte == '$') mods |= 1;  // rxvt: Shift
    if (final_byte == '^') mods |= 4;  // rxvt: Ctrl
    if (final_byte == '@') mods |= 5;  // rxvt: Ctrl+Shift
    for (const TildeKey& k : kTildeKeys)
      if (k.number == p.value[0]) return Key(WithModifiers(k.base, mods), used);
    return Ignored(used);
  }
  if (final_byte == 'Z' && p.count == 0) return Key(key::kShiftTab, used);
  const FinalKey* k = FindFinal(kFinalKeys, final_byte);
  if (!k) k = FindFinal(kRxvtCsiArrows, final_byte);
  // Letter forms carry no number other than 1 before the modifier (CSI 1;5A).
  if (!k || p.value[0] > 1 || p.count > 2) return Ignored(used);
  int mods = k->mods | (p.count == 2 ? ModsFromParam(p.value[1]) : 0);
  return Key(WithModifiers(k->base, mods), used);
}

// pending starts with ESC [.
DecodeResult DecodeCsi(std::span<const std::uint8_t> p, bool timed_out) {
  // The Linux console's function keys: ESC [ [ A .. E.
  if (p.size() >= 3 && p[2] == '[') {
    if (p.size() < 4) return timed_out ? Ignored(3) : NeedMore();
    if (p[3] >= 'A' && p[3] <= 'E') return Key(kModded[kF1 + (p[3] - 'A')].plain, 4);
    return (p[3] >= 0x40 && p[3] <= 0x7E) ? Ignored(4) : Ignored(3);
  }
  std::size_t i = 2;
  while (i < p.size() && i < kMaxSequence) {
    std::uint8_t b = p[i];
    if (b >= 0x30 && b <= 0x3F) {  // parameter bytes
      ++i;
      continue;
    }
    // rxvt ends modified keys with $ (an intermediate byte elsewhere); no key uses one.
    if (b == '$') return KeyFromCsi(p.subspan(2, i - 2), b, i + 1);
    if (b >= 0x20 && b <= 0x2F) {
      // Intermediate bytes: a sequence no key sends; read it through its final byte.
      std::size_t j = i;
      while (j < p.size() && j < kMaxSequence && p[j] >= 0x20 && p[j] <= 0x2F) ++j;
      if (j < p.size() && j < kMaxSequence) return (p[j] >= 0x40 && p[j] <= 0x7E) ? Ignored(j + 1) : Ignored(j);
      if (j >= kMaxSequence) return Ignored(j);
      return timed_out ? Ignored(j) : NeedMore();
    }
    if (b >= 0x40 && b <= 0x7E) return KeyFromCsi(p.subspan(2, i - 2), b, i + 1);
    // A control or 8-bit byte breaks the sequence and starts the next key. Right after
    // ESC [ it means Alt+[ was typed.
    return i == 2 ? Key(key::kAltLeftBracket, 2) : Ignored(i);
  }
  if (i >= kMaxSequence) return Ignored(i);
  if (!timed_out) return NeedMore();
  // ESC [ alone: Alt+[ typed; anything longer was cut short.
  return p.size() == 2 ? Key(key::kAltLeftBracket, 2) : Ignored(p.size());
}

// pending starts with ESC O.
DecodeResult DecodeSs3(std::span<const std::uint8_t> p, bool timed_out) {
  if (p.size() < 3) return timed_out ? AltChar('O') : NeedMore();
  std::size_t i = 2;
  int mods = 0;
  while (i < p.size() && i < 6 && ((p[i] >= '0' && p[i] <= '9') || p[i] == ';')) {
    if (p[i] >= '2' && p[i] <= '9') mods = ModsFromParam(p[i] - '0');
    ++i;
  }
  if (i >= p.size()) return timed_out ? Ignored(i) : NeedMore();
  std::uint8_t f = p[i];
  std::size_t used = i + 1;
  if (f < 0x40 || f > 0x7E) return i == 2 ? AltChar('O') : Ignored(i);
  const FinalKey* k = FindFinal(kFinalKeys, f);
  if (!k) k = FindFinal(kRxvtSs3Arrows, f);
  if (k) return Key(WithModifiers(k->base, k->mods | mods), used);
  std::size_t at = kKeypadFinals.find(static_cast<char>(f));
  if (at != std::string_view::npos) return Key(static_cast<KeyCode>(kKeypadChars[at]), used);
  return Ignored(used);
}

// A key string of the terminal's description that pending starts with (longest first),
// or whether pending could still grow into one.
DecodeResult MatchTerminalKeys(std::span<const std::uint8_t> p, std::span<const KeySequence> keys,
                               bool& could_grow) {
  DecodeResult best = Ignored(0);
  for (const KeySequence& k : keys) {
    if (k.bytes.size() < 2 || static_cast<std::uint8_t>(k.bytes[0]) != kEsc || k.key == 0) continue;
    std::size_t n = std::min(k.bytes.size(), p.size());
    if (!std::equal(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(n),
                    reinterpret_cast<const std::uint8_t*>(k.bytes.data())))
      continue;
    if (k.bytes.size() > p.size())
      could_grow = true;
    else if (k.bytes.size() > best.used)
      best = Key(k.key, k.bytes.size());
  }
  return best;
}

DecodeResult DecodeEscape(std::span<const std::uint8_t> p, bool timed_out, std::span<const KeySequence> keys,
                          bool allow_alt_prefix) {
  if (p.size() == 1) return timed_out ? Key(key::kEscape, 1) : NeedMore();
  bool could_grow = false;
  DecodeResult listed = MatchTerminalKeys(p, keys, could_grow);
  if (listed.kind == DecodeKind::kKey) return listed;
  if (could_grow && !timed_out) return NeedMore();

  std::uint8_t b = p[1];
  if (b == '[') return DecodeCsi(p, timed_out);
  if (b == 'O') return DecodeSs3(p, timed_out);
  if (b == kEsc) {
    // ESC ESC [A and the like: Alt with a key's sequence. Otherwise two Escapes.
    if (allow_alt_prefix && p.size() >= 3 && (p[2] == '[' || p[2] == 'O')) {
      DecodeResult inner = DecodeEscape(p.subspan(1), timed_out, keys, false);
      if (inner.kind == DecodeKind::kNeedMore) return inner;
      if (inner.kind == DecodeKind::kKey && inner.key < 0 && AltOf(inner.key) != 0)
        return Key(AltOf(inner.key), inner.used + 1);
      return Ignored(inner.used + 1);
    }
    if (p.size() == 2 && !timed_out) return NeedMore();
    return Key(key::kEscape, 1);
  }
  if (b >= 0x20 && b <= 0x7E) return AltChar(b);
  if (b == 0x7F || b == 0x08) return Key(key::kAltBackspace, 2);
  if (b == '\r' || b == '\n') return Key(key::kAltEnter, 2);
  if (b == '\t') return Key(key::kAltTab, 2);
  if (b >= 0x80) {
    DecodeResult ch = DecodeUtf8(p.subspan(1), timed_out);
    if (ch.kind == DecodeKind::kNeedMore) return ch;
    return Ignored(ch.used + 1);  // Alt with a non-ASCII character has no PC key
  }
  // ESC then another control key: Escape, and that key comes next.
  return Key(key::kEscape, 1);
}

}  // namespace

DecodeResult DecodeKey(std::span<const std::uint8_t> pending, bool timed_out,
                       std::span<const KeySequence> terminal_keys) {
  if (pending.empty()) return NeedMore();
  std::uint8_t b = pending[0];
  if (b == kEsc) return DecodeEscape(pending, timed_out, terminal_keys, true);
  if (b == 0x00) return Key(key::kCtrlAt, 1);
  if (b == 0x7F) return Key(key::kBackspace, 1);
  if (b == '\n') return Key(key::kEnter, 1);
  if (b < 0x80) return Key(static_cast<KeyCode>(b), 1);
  return DecodeUtf8(pending, timed_out);
}

}  // namespace platform

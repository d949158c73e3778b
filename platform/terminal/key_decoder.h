// Turns the bytes a terminal sends for a key press into a KeyCode.
//
// DecodeKey is a pure function of the bytes waiting to be decoded and of whether the
// escape time has passed since the last byte came in. The caller reads bytes, calls it
// with timed_out = false, and on kNeedMore waits a short escape time (never 0: a
// sequence may arrive split over reads) before calling again with timed_out = true.
// That is how a lone Escape (27) is told apart from Alt+key and from a key's sequence.
//
// Accepted: characters 1..255 (DEL and Backspace give 8, LF gives 13), UTF-8 characters
// that code page 437 has (é gives 0x82; others are ignored), CSI and SS3 sequences of the
// xterm family with their modifier parameter, the VT220/rxvt `ESC [n~` forms, the Linux
// console's `ESC [[A`..`ESC [[E`, ESC + key as Alt+key, plus the terminal's own key
// strings from terminfo. A sequence that is not a known key is consumed whole (up to its
// final byte) and reported as kIgnored; it never consumes the bytes of the next key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/console/console.h"

namespace platform {

enum class DecodeKind {
  kKey,       // `key` holds the key, `used` bytes belong to it
  kNeedMore,  // the bytes so far may be the start of a longer sequence; used is 0
  kIgnored,   // `used` bytes are not a key (unknown sequence, stray byte) and are dropped
};

struct DecodeResult {
  DecodeKind kind = DecodeKind::kNeedMore;
  KeyCode key = 0;
  std::size_t used = 0;
};

// A key string the terminal's description lists (starting with ESC), checked before the
// built-in forms.
struct KeySequence {
  std::string bytes;
  KeyCode key = 0;
};

DecodeResult DecodeKey(std::span<const std::uint8_t> pending, bool timed_out,
                       std::span<const KeySequence> terminal_keys = {});

// The escape time the terminal back end waits before deciding a lone ESC is Escape.
inline constexpr int kEscapeTimeMs = 40;

}  // namespace platform

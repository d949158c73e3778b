#include "common/visible_text.h"

#include <cstdint>
#include <cstring>

namespace common {
namespace {

void AppendHex(std::string& out, unsigned char byte) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0x0F];
}

// True when none of the eight bytes is below 0x20 or from 0x7F up: eight bytes of printable
// ASCII at a time, since nearly every message is only that (trophix's banner is most of its work).
bool PrintableAscii(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
  const std::uint64_t below_space = (w - 0x20 * kOnes) & ~w;  // exact for bytes below 0x80
  return ((below_space | (w + kOnes) | w) & kHighs) == 0;
}

// The length of the well-formed UTF-8 character at text[at], 0 when there is none.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  return length;
}

}  // namespace

void AppendVisibleText(std::string& out, std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    // A run of printable ASCII in one piece: nearly every message is only that.
    std::size_t run = at;
    for (std::uint64_t w; run + 8 <= text.size(); run += 8) {
      std::memcpy(&w, text.data() + run, 8);
      if (!PrintableAscii(w)) break;
    }
    while (run < text.size() && static_cast<unsigned char>(text[run]) >= 0x20 &&
           static_cast<unsigned char>(text[run]) < 0x7F)
      ++run;
    out.append(text.substr(at, run - at));
    at = run;
    if (at == text.size()) break;
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      AppendHex(out, byte);
      ++at;
      continue;
    }
    std::size_t length = Utf8Length(text, at);
    if (length == 0) length = 1;  // a byte of no character: judged alone
    bool control = false;
    for (std::size_t i = 0; i < length; ++i) control = control || IsControlByte(static_cast<unsigned char>(text[at + i]));
    for (std::size_t i = 0; i < length; ++i) {
      const auto b = static_cast<unsigned char>(text[at + i]);
      if (control)
        AppendHex(out, b);
      else
        out += static_cast<char>(b);
    }
    at += length;
  }
}

std::string VisibleText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendVisibleText(out, text);
  return out;
}

}  // namespace common

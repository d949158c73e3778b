#include "common/visible_text.h"

namespace common {
namespace {

void AppendHex(std::string& out, unsigned char byte) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0x0F];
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

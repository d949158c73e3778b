/*
 * Converts between the raw code page 437 bytes of a setting or node field and the text that stands
 * for it in an exported INI file. ValueText and PatternText write a value plain, as the UTF-8 of
 * its code page 437 characters, when no byte needs an escape and the text stays short; otherwise
 * they write one or more quoted parts with backslash escapes. DecodeValue takes the parts the INI
 * parser gathered for one key and sends each to DecodeQuoted or DecodePlain. Both decoders turn
 * {n} into the node number when a node is given and report the first error with its line.
 */
#include "script/value_text.h"

#include <cstdint>
#include <cstdio>

#include "platform/console/cp437.h"

namespace script {
namespace {

// A quoted part holds at most this many bytes of the value, so that lines stay short (the
// parser takes lines of at most 199 bytes).
constexpr std::size_t kPartBytes = 40;
// A plain value longer than this (in UTF-8) is quoted, in parts, instead.
constexpr std::size_t kPlainBytes = 120;

// Bytes a plain value never holds: no printable form, a blank the parser would strip, or a
// character the parser or the pattern would take for something else.
bool NeedsEscape(unsigned char b) { return b < 0x20 || b == 0x7F || b == 0xFF || b == ';' || b == '{'; }

// Empty bytes fit. A blank at either end would be stripped by the parser, and a leading quote
// would make the value read back as quoted.
bool PlainFits(std::string_view bytes) {
  if (bytes.empty()) return true;
  if (bytes.front() == ' ' || bytes.back() == ' ' || bytes.front() == '"') return false;
  for (char c : bytes)
    if (NeedsEscape(static_cast<unsigned char>(c))) return false;
  return true;
}

const char kHex[] = "0123456789ABCDEF";

// Characters with a short escape come first. Bytes NeedsEscape flags become \xHH, so 0xFF is
// written "\xFF", ';' is "\x3B" and '{' is "\x7B", which keeps {n} from being read back as a
// pattern. Every other byte is written as the UTF-8 of its code page 437 character, for example
// 0x82 as é.
void AppendQuotedByte(std::string& out, unsigned char b) {
  switch (b) {
    case '\\': out += "\\\\"; return;
    case '"': out += "\\\""; return;
    case '\r': out += "\\r"; return;
    case '\n': out += "\\n"; return;
    case '\t': out += "\\t"; return;
    default: break;
  }
  if (NeedsEscape(b)) {
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 15];
    return;
  }
  platform::AppendUtf8(out, platform::Cp437ToUnicode(b));
}

// One UTF-8 character of `text` from `at`: its code point, or -1 when the bytes are not one.
long NextCodePoint(std::string_view text, std::size_t& at) {
  // Reads only the lead byte's length bits and the 10xxxxxx form of the bytes after it, and moves
  // `at` only on success.
  const auto b0 = static_cast<unsigned char>(text[at]);
  int extra = 0;
  long cp = 0;
  if (b0 < 0x80) {
    ++at;
    return b0;
  }
  if ((b0 & 0xE0) == 0xC0) extra = 1, cp = b0 & 0x1F;
  else if ((b0 & 0xF0) == 0xE0) extra = 2, cp = b0 & 0x0F;
  else if ((b0 & 0xF8) == 0xF0) extra = 3, cp = b0 & 0x07;
  else return -1;
  // The last continuation byte must lie inside the text. For "\xC3" alone, at=0 and extra=1, so 1
  // >= 1 returns -1.
  if (at + static_cast<std::size_t>(extra) >= text.size()) return -1;
  for (int i = 1; i <= extra; ++i) {
    const auto b = static_cast<unsigned char>(text[at + static_cast<std::size_t>(i)]);
    if ((b & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (b & 0x3F);
  }
  at += static_cast<std::size_t>(extra) + 1;
  return cp;
}

// For error messages. U+20AC gives "€" (U+20AC).
std::string CodePointText(long cp) {
  std::string out;
  platform::AppendUtf8(out, static_cast<char32_t>(cp));
  char number[32];
  std::snprintf(number, sizeof number, " (U+%04lX)", cp);
  return "\"" + out + "\"" + number;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Appends the byte of one character; false with `error` set when it has none.
bool AppendCharacter(std::string& out, long cp, std::string& error) {
  // A raw control character is refused here even inside quotes, so a tab byte fails. The \t escape
  // is handled before this call and never reaches it.
  if (cp < 0x20 || cp == 0x7F) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\x%02lX", cp);
    error = std::string("a control character: write it as ") + escape + " in a quoted value";
    return false;
  }
  const int byte = platform::UnicodeToCp437(static_cast<char32_t>(cp));
  if (byte < 0) {
    error = "the character " + CodePointText(cp) + " has no code page 437 form";
    return false;
  }
  out += static_cast<char>(byte);
  return true;
}

// {n} at `at` in a node's value: the node number.
bool TakePattern(std::string_view text, std::size_t& at, int node, std::string& out) {
  // Node 0 stands for a setting, which has no pattern, so "{n}" stays literal. With node 120,
  // "N{n}" gives N120.
  if (node <= 0 || text.substr(at, 3) != "{n}") return false;
  out += std::to_string(node);
  at += 3;
  return true;
}

bool DecodePlain(std::string_view text, int node, std::string& out, std::string& error) {
  std::size_t at = 0;
  while (at < text.size()) {
    if (TakePattern(text, at, node, out)) continue;
    const long cp = NextCodePoint(text, at);
    if (cp < 0) {
      error = "bytes that are not UTF-8";
      return false;
    }
    if (!AppendCharacter(out, cp, error)) return false;
  }
  return true;
}

// The escapes give raw bytes without going through code page 437, so \xFF yields byte 0xFF and
// \x0D yields a carriage return.
bool DecodeQuoted(std::string_view text, int node, std::string& out, std::string& error) {
  if (text.empty() || text.front() != '"') {
    error = "a value of quoted parts goes on only in quoted parts (\"...\")";
    return false;
  }
  std::size_t at = 1;
  for (;;) {
    if (at >= text.size()) {
      error = "the quoted value has no closing \" (a \";\" after a blank starts a comment: write \\x3B)";
      return false;
    }
    const char c = text[at];
    if (c == '"') {
      ++at;
      break;
    }
    if (c == '\\') {
      if (at + 1 >= text.size()) {
        error = "a \\ at the end of a quoted value";
        return false;
      }
      const char e = text[at + 1];
      at += 2;
      switch (e) {
        case '\\': out += '\\'; continue;
        case '"': out += '"'; continue;
        case 'r': out += '\r'; continue;
        case 'n': out += '\n'; continue;
        case 't': out += '\t'; continue;
        case 'x': {
          // Both digits are checked against the end of the text. In "\x4" the second digit slot
          // holds the closing quote, so lo is -1.
          const int hi = at < text.size() ? HexDigit(text[at]) : -1;
          const int lo = at + 1 < text.size() ? HexDigit(text[at + 1]) : -1;
          if (hi < 0 || lo < 0) {
            error = "\\x takes two hexadecimal digits";
            return false;
          }
          // "3B" gives 3*16+11 = 59, the byte ';'.
          out += static_cast<char>(hi * 16 + lo);
          at += 2;
          continue;
        }
        default:
          error = std::string("unknown escape \\") + e + " (quoted values take \\\\ \\\" \\r \\n \\t \\xHH)";
          return false;
      }
    }
    // A {n} pattern still works inside quotes. Only the escaped form \x7Bn} stays literal.
    if (TakePattern(text, at, node, out)) continue;
    const long cp = NextCodePoint(text, at);
    if (cp < 0) {
      error = "bytes that are not UTF-8";
      return false;
    }
    if (!AppendCharacter(out, cp, error)) return false;
  }
  // After the closing quote only blanks, and a comment (the parser leaves one in a
  // continued line).
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  // A ';' may follow the closing quote directly or after blanks, because the parser leaves such
  // comments on continued lines.
  if (at < text.size() && text[at] != ';') {
    error = "text after the closing \" of a quoted value";
    return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> ValueText(std::string_view bytes, bool split_at_line_ends) {
  // Plain form applies only when no byte needs quoting and, when splitting, the bytes hold no CR
  // or LF.
  if (PlainFits(bytes) && !(split_at_line_ends && bytes.find_first_of("\r\n") != std::string_view::npos)) {
    std::string plain;
    for (char c : bytes) platform::AppendUtf8(plain, platform::Cp437ToUnicode(static_cast<unsigned char>(c)));
    // The check is on the UTF-8 length, not the byte count. Bytes of 0x80 and up take two or three
    // UTF-8 bytes, so a 60-byte value can pass 120 and fall through to the quoted parts.
    if (plain.size() <= kPlainBytes) return {plain};
  }
  std::vector<std::string> parts;
  std::string part = "\"";
  std::size_t in_part = 0;
  // in_part counts value bytes, not text. A part of 40 bytes is at most 40 four-character \xHH
  // escapes plus two quotes, which is 162 characters and within the parser's 199.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    AppendQuotedByte(part, b);
    ++in_part;
    // A line ends at LF, or at a CR not followed by LF, so a CR LF pair stays in one part. "The
    // Lantern\r\nAda\nY\rLOG" gives four parts.
    const bool line_end = split_at_line_ends &&
                          (b == '\n' || (b == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n')));
    // The i + 1 check keeps an empty part from being added after the last byte.
    if ((line_end || in_part >= kPartBytes) && i + 1 < bytes.size()) {
      parts.push_back(part + "\"");
      part = "\"";
      in_part = 0;
    }
  }
  parts.push_back(part + "\"");
  return parts;
}

// The segments lie between the {n} patterns. Literal '{' bytes in the segments are escaped, while
// each join is written as a real {n}. {" N", ";"} becomes "\" N{n}\x3B\"". An empty result is
// quoted as "".
std::string PatternText(const std::vector<std::string>& segments) {
  std::string joined;
  bool plain = true;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    for (char c : segments[i])
      if (NeedsEscape(static_cast<unsigned char>(c))) plain = false;
    for (char c : segments[i]) platform::AppendUtf8(joined, platform::Cp437ToUnicode(static_cast<unsigned char>(c)));
    if (i + 1 < segments.size()) joined += "{n}";
  }
  if (plain && !joined.empty() && joined.front() != ' ' && joined.back() != ' ' && joined.front() != '"') return joined;
  std::string out = "\"";
  for (std::size_t i = 0; i < segments.size(); ++i) {
    for (char c : segments[i]) AppendQuotedByte(out, static_cast<unsigned char>(c));
    if (i + 1 < segments.size()) out += "{n}";
  }
  return out + "\"";
}

// The first part decides the form. After a quoted first part, a later plain part fails inside
// DecodeQuoted. After a plain first part, any second part is an error. value.line follows the part
// being decoded, so an error carries that part's line. On success it returns to the first part's
// line. With no parts, the result has empty bytes and no error.
DecodedValue DecodeValue(const std::vector<ValuePart>& parts, int node) {
  DecodedValue value;
  if (parts.empty()) return value;
  const bool quoted = !parts.front().text.empty() && parts.front().text.front() == '"';
  for (const ValuePart& part : parts) {
    value.line = part.line;
    const bool ok = quoted ? DecodeQuoted(part.text, node, value.bytes, value.error)
                           : (&part == &parts.front() ? DecodePlain(part.text, node, value.bytes, value.error)
                                                       : (value.error = "an indented line continues the value above: "
                                                                        "only a quoted value goes on in quoted parts",
                                                          false));
    if (!ok) return value;
  }
  value.line = parts.front().line;
  return value;
}

// Shows one byte in the quoted-value notation, for messages.
std::string ShownByte(unsigned char byte) {
  std::string out;
  AppendQuotedByte(out, byte);
  return out;
}

std::string Quoted(std::string_view bytes) {
  std::string out = "\"";
  for (char c : bytes) AppendQuotedByte(out, static_cast<unsigned char>(c));
  return out + "\"";
}

}  // namespace script

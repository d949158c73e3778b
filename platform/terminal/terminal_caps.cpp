/*
 * Turns terminfo parameterised strings into literal text around at most two decimal numbers, so
 * that their length and bytes come from arithmetic rather than from terminfo. A string with any
 * other % code is marked not plain, and is then answered only from the `formatted` table that the
 * caller fills. The file also builds each code page 437 byte's UTF-8 bytes and picks an ASCII
 * character for each byte when UTF-8 is off.
 */
#include "platform/terminal/terminal_caps.h"

#include <charconv>
#include <string_view>

#include "platform/console/cp437.h"

namespace platform {
namespace {

// Stand-ins for each byte, by rows of 16 (0x00..0x1F, then 0x80..0xFF).
constexpr std::string_view kLowStandIns = " @@*****#o#oo***><|!PS_|^v><L-^v";
constexpr std::string_view kHighStandIns =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--%%!<>"
    "###|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBGpSsutFTOd8fen"
    "=+><()/~o..vn2# ";
// Keeps the lookups in AsciiStandIn in bounds: 32 entries for 0x00..0x1F and 128 for 0x80..0xFF.
static_assert(kLowStandIns.size() == 32 && kHighStandIns.size() == 128);

void AppendNumber(std::string& out, int n) {
  // Twelve chars hold any 32-bit int with its sign; -2147483648 takes 11.
  char digits[12];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
  out.append(digits, end);
}

}  // namespace

ParamString CompileParamString(const std::string& format) {
  ParamString p;
  p.format = format;
  // Set on any %p2, even if the string later proves not plain; it picks FormattedIndex's layout.
  p.two = format.find("%p2") != std::string::npos;
  // An empty format stays not plain, so Length goes to FormattedLength and gets kImpossible.
  if (format.empty()) return p;
  std::string piece;
  int n = 0;
  bool plain = true;
  for (std::size_t i = 0; i < format.size() && plain; ++i) {
    const char ch = format[i];
    if (ch != '%') {
      piece.push_back(ch);
      continue;
    }
    const std::string_view rest = std::string_view(format).substr(i + 1);
    if (rest.starts_with("%")) {
      piece.push_back('%');
      i += 1;
    } else if (rest.starts_with("i") && n == 0) {
      p.increment = 1;
      i += 1;
    } else if (n < 2 && (rest.starts_with("p1%d") || rest.starts_with("p2%d"))) {
      p.text[n] = piece;
      piece.clear();
      p.param[n] = static_cast<std::uint8_t>(rest[1] - '1');
      ++n;
      // Together with the loop's ++i, this steps past "p1%d".
      i += 4;
    } else {
      plain = false;
    }
  }
  p.plain = plain;
  if (!plain) return p;
  p.text[n] = piece;
  p.numbers = static_cast<std::uint8_t>(n);
  for (const std::string& t : p.text) p.fixed += static_cast<int>(t.size());
  return p;
}

namespace {

// Where a value's string sits in `formatted`; -1 off the screen.
int FormattedIndex(const ParamString& p, int a, int b) {
  if (p.two) return a >= 0 && a < kScreenRows && b >= 0 && b < kScreenCols ? a * kScreenCols + b : -1;
  // One parameter takes 0 to kScreenCols inclusive, matching the table Compile builds.
  return a >= 0 && a <= kScreenCols ? a : -1;
}

}  // namespace

int ParamString::FormattedLength(int a, int b) const {
  const int i = FormattedIndex(*this, a, b);
  // A table shorter than the index also yields kImpossible.
  return i >= 0 && static_cast<std::size_t>(i) < formatted.size() ? static_cast<int>(formatted[static_cast<std::size_t>(i)].size())
                                                                   : kImpossible;
}

void ParamString::Append(std::string& out, int a, int b) const {
  if (format.empty()) return;
  if (!plain) {
    const int i = FormattedIndex(*this, a, b);
    if (i >= 0 && static_cast<std::size_t>(i) < formatted.size()) out += formatted[static_cast<std::size_t>(i)];
    return;
  }
  const int values[2] = {a, b};
  // values[param[i]] lets %p2 be printed before %p1.
  for (int i = 0; i < numbers; ++i) {
    out += text[i];
    AppendNumber(out, values[param[i]] + increment);
  }
  out += text[numbers];
}

void SetGlyphs(TermCaps& caps) {
  for (std::size_t b = 0; b < 256; ++b) {
    const char32_t cp = Cp437ToUnicode(static_cast<std::uint8_t>(b));  // all in the first plane
    std::array<char, 3>& g = caps.utf8_glyph[b];
    // Code points below 0x10000 need at most three UTF-8 bytes.
    if (cp < 0x80) {
      g[0] = static_cast<char>(cp);
      caps.utf8_length[b] = 1;
    } else if (cp < 0x800) {
      g[0] = static_cast<char>(0xC0 | (cp >> 6));
      g[1] = static_cast<char>(0x80 | (cp & 0x3F));
      caps.utf8_length[b] = 2;
    } else {
      g[0] = static_cast<char>(0xE0 | (cp >> 12));
      g[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      g[2] = static_cast<char>(0x80 | (cp & 0x3F));
      caps.utf8_length[b] = 3;
    }
  }
}

char AsciiStandIn(std::uint8_t byte) {
  if (byte < 0x20) return kLowStandIns[byte];
  if (byte < 0x7F) return static_cast<char>(byte);
  if (byte == 0x7F) return '^';
  return kHighStandIns[byte - 0x80];
}

void AppendGlyph(const TermCaps& caps, std::uint8_t byte, std::string& out) {
  if (caps.utf8)
    AppendUtf8(out, Cp437ToUnicode(byte));
  else
    out.push_back(AsciiStandIn(byte));
}

}  // namespace platform

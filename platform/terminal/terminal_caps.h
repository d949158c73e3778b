// What the renderer uses of a terminal's description, read once from terminfo and never
// changed after: its strings, flags and numbers, the parameterised strings compiled so that
// they are measured and written without terminfo, and the glyphs cells are sent as.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/console/console.h"

namespace platform {

// The price of a way the terminal does not offer: far above any frame, yet a few of them
// still add up without overflow.
inline constexpr int kImpossible = 1 << 20;

// A parameterised string (cup, hpa, ech ...). Where it is literal text around %p1%d and
// %p2%d (with %i), as on every ECMA-48 terminal, its length for a value is arithmetic and
// it is written here; the other kind (vt52's cup) is formatted by terminfo when the terminal
// is loaded, for every value a frame can need.
struct ParamString {
  std::string format;  // the terminfo string; empty when the terminal lacks it
  bool plain = false;
  std::string text[3];             // plain: the literal text before, between and after the numbers
  std::uint8_t param[2] = {0, 0};  // which parameter each number shows
  std::uint8_t numbers = 0;
  std::uint8_t increment = 0;  // %i: the numbers count from 1
  bool two = false;            // takes two parameters (a row and a column)
  int fixed = 0;               // length of the literal text
  // Not plain: the string for each value, [a] for a from 0 to kScreenCols, or
  // [a * kScreenCols + b] for a row and a column of the screen.
  std::vector<std::string> formatted;

  bool Present() const { return !format.empty(); }
  // kImpossible when the string is absent (or, not plain, the value is off the screen).
  int Length(int a, int b = 0) const {
    if (!plain) return FormattedLength(a, b);
    int length = fixed;
    if (numbers > 0) length += Digits((param[0] == 0 ? a : b) + increment);
    if (numbers > 1) length += Digits((param[1] == 0 ? a : b) + increment);
    return length;
  }
  void Append(std::string& out, int a, int b = 0) const;

 private:
  static int Digits(int n) { return n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : n < 10000 ? 4 : 5; }
  int FormattedLength(int a, int b) const;
};

// Literal text around numbers, or not plain (then `formatted` is left to the caller).
ParamString CompileParamString(const std::string& format);

// What the renderer uses of a terminal's description; delay padding ($<n>) removed.
struct TermCaps {
  std::string name;
  std::string cup, home, hpa, vpa, cuf, cub, cuu, cud, cuf1, cub1, cuu1, cud1, cr;
  std::string clear, el, ech, sgr0, bold, blink, rev, setaf, setab, setf, setb;
  int colors = 0;         // 0: monochrome
  bool ansi_sgr = false;  // attributes can be combined into one ESC [ ... m
  std::string civis, cnorm, cvvis;
  std::string ss, se;        // cursor style (DECSCUSR) and its reset
  bool linux_shape = false;  // the Linux console's ESC [ ? n c cursor sizes
  std::string smam, rmam;
  bool am = false;    // auto-wrap on unless rmam turns it off
  bool xenl = false;  // the wrap waits for the next character (screen, tmux)
  bool bce = false;   // erasing fills with the current background
  bool utf8 = true;   // glyphs as UTF-8; otherwise ASCII stand-ins
  // The parameterised strings above, compiled.
  struct {
    ParamString cup, hpa, vpa, cuf, cub, cuu, cud, ech, ss;
  } param;
  // Terminals without combined SGR: the full string for each PC attribute, from a clean
  // start (sgr0 first). Empty on the others.
  std::vector<std::string> attribute_strings;
  // Each code page 437 byte's glyph in UTF-8, and its length.
  std::array<std::array<char, 3>, 256> utf8_glyph{};
  std::array<std::uint8_t, 256> utf8_length{};
};

// Reads the description of `term` (TERM when null) from terminfo. False with a message
// when there is none or it cannot address the cursor.
bool LoadTermCaps(const char* term, int fd, TermCaps& caps, std::string& error);

// Fills TermCaps::utf8_glyph and utf8_length.
void SetGlyphs(TermCaps& caps);
void AppendGlyph(const TermCaps& caps, std::uint8_t byte, std::string& out);
// DOS colour number (red is 4, blue is 1) to ANSI (red is 1, blue is 4).
constexpr int AnsiColour(int c) { return (c & 8) | ((c & 1) << 2) | (c & 2) | ((c & 4) >> 2); }
// An ASCII character that stands in for a code page 437 byte where UTF-8 cannot be sent.
char AsciiStandIn(std::uint8_t byte);

}  // namespace platform

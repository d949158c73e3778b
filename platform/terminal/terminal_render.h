// The cell-difference renderer of the terminal back end.
//
// RenderFrame compares the image the program wants shown with what the terminal is known
// to show (TermState) and appends the bytes that bring the terminal there: only the cells
// that look different, each as its code page 437 glyph in UTF-8 (or an ASCII stand-in),
// cursor moves chosen by their byte cost (absolute, relative, carriage return, or printing
// the cells in between again), runs of blanks erased (ech, el) where the terminal erases in
// the current background, a colour change only where the attribute changes, then the
// cursor position, visibility and shape. The frame ends in the colour of the cell under
// the cursor, so that typing there costs one glyph. Nothing here touches a file descriptor, so frames
// can be checked byte for byte in tests.
//
// The work is proportional to the change: every cost is worked out arithmetically from
// the terminal's strings (LoadTermCaps compiles the parameterised ones), and only the
// strings actually sent are formatted.
//
// Rows and columns are 0-based here. The picture always sits at the top left.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/console/console.h"

namespace platform {

// A parameterised string (cup, hpa, ech ...). Where it is literal text around %p1%d and
// %p2%d (with %i), as on every ECMA-48 terminal, it is formatted and measured here;
// otherwise terminfo formats it, once per value.
struct ParamString {
  bool plain = false;
  std::string text[3];            // literal text before, between and after the numbers
  std::uint8_t param[2] = {0, 0};  // which parameter each number shows
  std::uint8_t numbers = 0;
  std::uint8_t increment = 0;  // %i: the numbers count from 1
  bool two = false;            // takes two parameters (a row and a column)
  int fixed = 0;               // length of the literal text
  std::string format;          // the terminfo string, for the other kind
  mutable std::unordered_map<int, std::string> formatted;

  bool Present() const { return !format.empty(); }
  int Length(int a, int b = 0) const;
  void Append(std::string& out, int a, int b = 0) const;
  // Length for values on the screen (a below 128, or a row and a column), each worked out
  // once and remembered; a huge number when the string is absent.
  int Cost(int a, int b = 0) const {
    const std::size_t i = static_cast<std::size_t>(two ? a * kScreenCols + b : a);
    if (i < costs.size() && costs[i] != 0) return costs[i] - 1;
    return Remember(i, a, b);
  }

 private:
  int Remember(std::size_t i, int a, int b) const;
  mutable std::vector<std::int16_t> costs;  // length + 1; 0 not worked out yet
};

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
  bool utf8 = true;  // glyphs as UTF-8; otherwise ASCII stand-ins
  // The parameterised strings above, compiled by LoadTermCaps.
  struct {
    ParamString cup, hpa, vpa, cuf, cub, cuu, cud, ech, ss;
  } param;
  // The full attribute strings of terminals without combined SGR, by attribute.
  mutable std::array<std::string, 256> attribute_strings;
  mutable std::array<bool, 256> attribute_known{};
};

// Reads the description of `term` (TERM when null) from terminfo. False with a message
// when there is none or it cannot address the cursor.
bool LoadTermCaps(const char* term, int fd, TermCaps& caps, std::string& error);

// What the terminal shows, as far as the renderer knows.
struct TermState {
  std::array<Cell, kScreenRows * kScreenCols> cells{};
  bool cells_known = false;  // false: every cell is drawn at the next frame
  int row = -1;              // cursor; -1: unknown
  int col = -1;
  int attr = -1;     // current attribute; -1: unknown
  int visible = -1;  // cursor visible; -1: unknown
  int tall = -1;     // cursor shape is the tall (insert) one; -1: unknown
  int rows = kScreenRows;  // the terminal's rows: the image's rows below them are never written
};

void RenderFrame(const TermCaps& caps, TermState& state, const ScreenImage& image, std::string& out);

// Pieces of RenderFrame, open for the tests (and AnsiColour for the benchmark's ncurses
// programs).
void AppendGlyph(const TermCaps& caps, std::uint8_t byte, std::string& out);
// DOS colour number (red is 4, blue is 1) to ANSI (red is 1, blue is 4).
int AnsiColour(int dos_colour);
// An ASCII character that stands in for a code page 437 byte where UTF-8 cannot be sent.
char AsciiStandIn(std::uint8_t byte);

}  // namespace platform

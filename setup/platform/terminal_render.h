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
// Rows and columns are 0-based here. The picture always sits at the top left.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/console.h"

namespace platform {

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
};

void RenderFrame(const TermCaps& caps, TermState& state, const ScreenImage& image, std::string& out);

// Pieces of RenderFrame, open for the tests (and AnsiColour for the benchmark's ncurses
// program). The exit path does not use them: it writes the terminal's reset strings itself.
void AppendGlyph(const TermCaps& caps, std::uint8_t byte, std::string& out);
void AppendMove(const TermCaps& caps, TermState& state, int row, int col, std::string& out);
void AppendAttribute(const TermCaps& caps, TermState& state, int attr, std::string& out);
// DOS colour number (red is 4, blue is 1) to ANSI (red is 1, blue is 4).
int AnsiColour(int dos_colour);
// An ASCII character that stands in for a code page 437 byte where UTF-8 cannot be sent.
char AsciiStandIn(std::uint8_t byte);

}  // namespace platform

// The least number of bytes that turn one terminal picture into the next: the yardstick of
// byte_bench. Exact for this model of a terminal, and deliberately independent of the
// renderer's code (strings are formatted by terminfo itself, and every choice is searched):
//
// - A cell whose look changes is written (its glyph in UTF-8, a blank as one space) in a
//   pen that shows it: a glyph needs its exact colours, bold and blink; a blank only its
//   background, so any foreground, bold and blink will do (the default foreground too).
//   A run of blanks of one background may instead be erased with ech, or el up to the end
//   of the row, where the terminal erases in the current background (bce); the erase may
//   start over blanks already shown and cover any of the changed blanks after it.
// - A pen change is one SGR, ESC [ params m: the shorter of the parameters that differ
//   (1/22 bold, 5/25 blink, 30-37/90-97 foreground, 40-47 background) and a reset (0)
//   followed by everything the new pen has.
// - A cursor move is the cheapest of: cup; home, then a vertical and a horizontal part; a
//   vertical part then a horizontal one; a horizontal part then a vertical one. Vertical:
//   cuu1/cud1 repeated, cuu/cud, vpa. Horizontal: cuf1/cub1 repeated, cuf/cub, hpa, cr
//   followed by a move right, or writing again the cells in between where they already show
//   their final look and the pen in effect shows them. After a glyph in the last column the
//   cursor's place is unknown (terminals differ there): only cup and home lead on. An SGR may
//   come before or after the move it goes with.
// - The rows are drawn in turn from any row, wrapping from the last to the first; within
//   a row from left to right.
// - The step starts from the terminal as it is (picture, cursor, pen) and ends with the
//   wanted picture and, when the cursor is shown, the cursor in place with the same pen the
//   program left (the colour typing there needs). Showing, hiding and shaping the cursor
//   costs the terminal's own strings for that.
//
// Not in the model: scrolling, inserting or deleting characters or lines, tab stops (set
// by whoever used the terminal before), repeating a character (rep).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/terminal/terminal_render.h"

namespace bench {

struct Pen {
  int fg = -1;  // palette index; -1 the terminal's default
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool operator==(const Pen&) const = default;
};

struct Look {
  bool blank = true;      // a space (or no-break space): only the background shows
  std::uint32_t cp = ' ';  // the character
  int bytes = 1;          // UTF-8 length of the character (a blank is written as one space)
  Pen pen;
};

struct Picture {
  std::vector<Look> cells;  // 25 rows of 80, row-major
  int row = 0, col = 0;     // cursor, 0-based
  bool visible = true;
  int shape = 0;  // as the emulator reports it; compared only for a change
  Pen pen;        // the terminal's current pen
};

// Byte lengths of every move, erase and cursor string the terminal offers.
struct TermCosts {
  platform::TermCaps caps;
  std::vector<int> cup;  // [row * 80 + col]
  std::vector<int> hpa, vpa, cuf, cub, cuu, cud, ech;  // by parameter, 0..80
  int home = 0, cr = 0, cuf1 = 0, cub1 = 0, cuu1 = 0, cud1 = 0, el = 0;
  int civis = 0, cnorm = 0, cvvis = 0, shape = 0;  // shape: the string that sets it
  bool sixteen = false;  // bright foregrounds are colours 8-15, not bold
};

bool LoadTermCosts(const char* term, TermCosts& costs, std::string& error);

// The least bytes from `before` to `after` under the model above.
long MinimumBytes(const TermCosts& costs, const Picture& before, const Picture& after);

}  // namespace bench

// The cell-difference renderer of the terminal back end.
//
// RenderFrame compares the image the program wants shown with what the terminal is known
// to show (TermState) and appends the bytes that bring the terminal there: only the cells
// that look different, each as its code page 437 glyph in UTF-8 (or an ASCII stand-in),
// cursor moves chosen by their byte cost (absolute, relative, carriage return, or printing
// the cells in between again), runs of blanks erased (ech, el) where the terminal erases in
// the current background, a colour change only where the attribute changes, then the
// cursor position, visibility and shape. The frame ends in the colour of the cell under
// the cursor, so that typing there costs one glyph. Nothing here touches a file descriptor,
// so frames can be checked byte for byte in tests.
//
// Files: terminal_caps (the terminal's description, loaded from terminfo in
// terminal_caps_posix.cpp), render_prices (what moves, colours and erases cost), render_search
// (the cheapest way to draw a change), this one (a frame). Rows and columns are 0-based
// here. The picture always sits at the top left.
#pragma once

#include <string>

#include "platform/console/console.h"
#include "platform/terminal/render_search.h"
#include "platform/terminal/terminal_caps.h"

namespace platform {

// What the terminal shows, as far as the renderer knows.
struct TermState {
  std::array<Cell, kScreenCells> cells{};
  bool cells_known = false;  // false: every cell is drawn at the next frame
  int row = -1;              // cursor; -1: unknown
  int col = -1;
  int attr = -1;     // current attribute; -1: unknown
  int visible = -1;  // cursor visible; -1: unknown
  int tall = -1;     // cursor shape is the tall (insert) one; -1: unknown
  int rows = kScreenRows;  // the terminal's rows: the image's rows below them are never written
};

// The renderer's working memory, owned by whoever owns the TermState and handed to every
// frame: nothing in it is needed from one frame to the next, it only saves allocations.
struct RenderWork {
  SearchState search;
};

void RenderFrame(const TermCaps& caps, TermState& state, RenderWork& work, const ScreenImage& image, std::string& out);

}  // namespace platform

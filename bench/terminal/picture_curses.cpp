// picture_curses: byte_bench's ncurses yardstick for bh_setup. It draws a stored first
// picture, then on each key the next stored change, writing only the cells that change
// (what a curses program does), and ends on the key after the last one. Plain C calls only
// and linked without the C++ runtime, so that it pays for nothing but ncurses and the C
// library.
//
// Usage: picture_curses FILE. The file holds frames one after another, each: the number of
// cells (2 bytes, little endian), per cell its index (row * 80 + column, 2 bytes), code point
// (4 bytes) and PC attribute (1 byte); then the cursor's row and column (1-based) and 1 when
// it is shown. The first frame has all 2000 cells (byte_bench writes the file).
#include <curses.h>
#include <locale.h>
#include <stdio.h>
#include <wchar.h>

namespace {

int g_sixteen = 0;
int g_cursor_shown = -1;
unsigned char g_file[1 << 21];

int Ansi(int c) { return (c & 8) | ((c & 1) << 2) | (c & 2) | ((c & 4) >> 2); }

short Pair(int attr) {
  const int fg = attr & 15, bg = (attr >> 4) & 7;
  return static_cast<short>(g_sixteen ? 1 + bg * 16 + fg : 1 + bg * 8 + (fg & 7));
}

// Draws the frame at `at` and returns where the next one starts.
unsigned long DrawFrame(unsigned long at) {
  const unsigned char* p = g_file + at;
  const int count = p[0] | p[1] << 8;
  p += 2;
  for (int i = 0; i < count; ++i, p += 7) {
    const int index = p[0] | p[1] << 8;
    const wchar_t text[2] = {static_cast<wchar_t>(p[2] | p[3] << 8 | p[4] << 16 | p[5] << 24), 0};
    const int attr = p[6];
    attr_t a = (attr & 0x80) ? A_BLINK : A_NORMAL;
    if (!g_sixteen && (attr & 8)) a |= A_BOLD;
    cchar_t cell;
    setcchar(&cell, text, a, Pair(attr), nullptr);
    mvadd_wch(index / 80, index % 80, &cell);
  }
  if (p[2] != g_cursor_shown) {
    g_cursor_shown = p[2];
    curs_set(g_cursor_shown);
  }
  move(p[0] - 1, p[1] - 1);
  refresh();
  return static_cast<unsigned long>(p + 3 - g_file);
}

}  // namespace

int main(int argc, char** argv) {
  FILE* f = argc > 1 ? fopen(argv[1], "rb") : nullptr;
  const unsigned long size = f ? fread(g_file, 1, sizeof g_file, f) : 0;
  if (f) fclose(f);
  if (size < 2 + 2000 * 7 + 3) {
    fputs("usage: picture_curses FILE (frames written by byte_bench)\n", stderr);
    return 2;
  }
  setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  keypad(stdscr, TRUE);
  set_escdelay(25);
  start_color();
  g_sixteen = COLORS >= 16 && COLOR_PAIRS > 128;
  for (int bg = 0; bg < 8; ++bg)
    for (int fg = 0; fg < (g_sixteen ? 16 : 8); ++fg)
      init_pair(Pair(bg << 4 | fg), static_cast<short>(Ansi(fg)), static_cast<short>(Ansi(bg)));
  unsigned long at = DrawFrame(0);
  for (;;) {
    const int key = getch();
    if (key == ERR || key == KEY_RESIZE) continue;
    if (at >= size) break;
    at = DrawFrame(at);
  }
  endwin();
  return 0;
}

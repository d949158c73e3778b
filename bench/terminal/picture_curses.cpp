// picture_curses: the least ncurses program that draws one stored picture and waits for
// Escape: byte_bench's yardstick for bh_setup's start-up. Plain C calls only and linked
// without the C++ runtime, so that it pays for nothing but ncurses and the C library.
//
// Usage: picture_curses FILE. The file holds 2000 cells of (code point, 4 bytes little
// endian; attribute, 1 byte), then the cursor's row and column (1-based) and 1 when it is
// shown (byte_bench writes it).
#include <curses.h>
#include <locale.h>
#include <stdio.h>
#include <wchar.h>

namespace {

int g_sixteen = 0;

int Ansi(int c) { return (c & 8) | ((c & 1) << 2) | (c & 2) | ((c & 4) >> 2); }

short Pair(int attr) {
  const int fg = attr & 15, bg = (attr >> 4) & 7;
  return static_cast<short>(g_sixteen ? 1 + bg * 16 + fg : 1 + bg * 8 + (fg & 7));
}

}  // namespace

int main(int argc, char** argv) {
  unsigned char picture[2000 * 5 + 3];
  FILE* f = argc > 1 ? fopen(argv[1], "rb") : nullptr;
  if (!f || fread(picture, 1, sizeof picture, f) != sizeof picture) {
    fputs("usage: picture_curses FILE (a picture written by byte_bench)\n", stderr);
    return 2;
  }
  fclose(f);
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
  for (int i = 0; i < 2000; ++i) {
    const unsigned char* p = picture + 5 * i;
    const wchar_t text[2] = {static_cast<wchar_t>(p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24), 0};
    const int attr = p[4];
    attr_t a = (attr & 0x80) ? A_BLINK : A_NORMAL;
    if (!g_sixteen && (attr & 8)) a |= A_BOLD;
    cchar_t cell;
    setcchar(&cell, text, a, Pair(attr), nullptr);
    mvadd_wch(i / 80, i % 80, &cell);
  }
  curs_set(picture[10002] ? 1 : 0);
  move(picture[10000] - 1, picture[10001] - 1);
  refresh();
  while (getch() != 27) {
  }
  endwin();
  return 0;
}

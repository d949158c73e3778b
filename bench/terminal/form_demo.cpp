// form_demo: a setup-like screen (title, framed list of settings, a highlighted field, a
// help area) for the output benchmark. It runs on the terminal back end, or with
// --ncurses on a plain ncurses back end showing the very same pictures, so that the two
// can be compared byte for byte.
//
// Keys: a printable character is typed into the current field; Up and Down move the
// highlight and redraw the help area; Escape ends the program.
#include <curses.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/terminal_console.h"
#include "platform/terminal_render.h"
#include "services/text_screen.h"

namespace {

constexpr int kFields = 14;
constexpr int kFieldCol = 32;
constexpr int kFieldWidth = 40;
constexpr int kNormal = 0x30;  // black on cyan
constexpr int kEdit = 0x1F;    // bright white on blue

const char* kLabels[kFields] = {
    "Board software", "Drop file name", "Game folder", "Log activity", "Board type", "Drop file type",
    "Sysop name", "Short name", "Maximum turns", "Node folder", "Node table folder", "Idle minutes",
    "Bank interest", "Welcome text",
};

int current = 0;
int cursor_col = 0;

void DrawHelp() {
  services::ScrollUp(19, 3, 23, 78, 5, 0);  // blank the help area, colours kept
  std::string first = std::string("Help for \"") + kLabels[current] + "\":";
  services::PutText(first, 19, 4, 255);
  services::PutText("Type the value and press Enter; Up and Down move between settings.", 20, 4, 255);
  std::string third = "Setting " + std::to_string(current + 1) + " of 14; Escape leaves the setup.";
  services::PutText(third, 21 + current % 3, 4, 255);
}

void DrawScreen() {
  services::SetColor(7, 1);
  services::ClearScreen();
  std::string title = " Brimvale Hoard setup ";
  services::PutText(std::string(80, ' '), 1, 1, 0x70);
  services::PutText(title, 1, 30, 0x70);
  std::string top = "\xC9" + std::string(76, '\xCD') + "\xBB";
  std::string bottom = "\xC8" + std::string(76, '\xCD') + "\xBC";
  services::PutText(top, 2, 2, 0x1B);
  for (int r = 3; r <= 16; ++r) {
    services::PutText("\xBA", r, 2, 0x1B);
    services::PutText("\xBA", r, 79, 0x1B);
  }
  services::PutText(bottom, 17, 2, 0x1B);
  for (int i = 0; i < kFields; ++i) {
    std::string label = std::to_string(i + 1) + ". " + kLabels[i];
    label.resize(26, '.');
    services::PutText(label, 3 + i, 4, 0x1E);
    std::string value = i == 0 ? "PCBoard" : i == 6 ? "The Sysop" : "";
    value.resize(kFieldWidth, ' ');
    services::PutText(value, 3 + i, kFieldCol, kNormal);
  }
  services::PutText(std::string(76, ' '), 18, 3, 0x1A);
  for (int r = 19; r <= 23; ++r) services::PutText(std::string(76, ' '), r, 3, 0x1A);
  services::PutText(" F1 Help   Alt+C Clear   Alt+R Restore   Esc Leave", 25, 1, 0x70);
  services::PutText(std::string(29, ' '), 25, 52, 0x70);
}

void SetFieldColour(int field, int attr) {
  platform::ScreenImage& s = services::Screen();
  for (int c = 0; c < kFieldWidth; ++c)
    s.cells[static_cast<std::size_t>((2 + field) * 80 + kFieldCol - 1 + c)].attr = static_cast<std::uint8_t>(attr);
}

void PlaceCursor() {
  services::Screen().cursor_row = 3 + current;
  services::Screen().cursor_col = kFieldCol + cursor_col;
}

// --- plain ncurses back end -------------------------------------------------------------

bool g_sixteen = false;

short PairFor(int attr) {
  int fg = attr & 15, bg = (attr >> 4) & 7;
  return static_cast<short>(g_sixteen ? 1 + bg * 16 + fg : 1 + bg * 8 + (fg & 7));
}

void CursesPresent(void*, const platform::ScreenImage& image) {
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) {
      const platform::Cell cell = image.cells[static_cast<std::size_t>(r * 80 + c)];
      wchar_t wch[2] = {static_cast<wchar_t>(platform::Cp437ToUnicode(cell.ch)), 0};
      attr_t a = (cell.attr & 0x80) ? A_BLINK : A_NORMAL;
      if (!g_sixteen && (cell.attr & 8)) a |= A_BOLD;
      cchar_t cc;
      setcchar(&cc, wch, a, PairFor(cell.attr), nullptr);
      mvadd_wch(r, c, &cc);
    }
  move(image.cursor_row - 1, image.cursor_col - 1);
  refresh();
}

void CursesFlush(void*) { flushinp(); }

platform::KeyCode CursesReadKey(void*) {
  for (;;) {
    wint_t ch = 0;
    int r = get_wch(&ch);
    if (r == KEY_CODE_YES) {
      if (ch == KEY_UP) return platform::key::kUp;
      if (ch == KEY_DOWN) return platform::key::kDown;
      continue;
    }
    if (r == OK) {
      if (ch == 0x1B) return platform::key::kEscape;
      if (ch < 256) return static_cast<platform::KeyCode>(ch);
    }
  }
}

std::uint32_t CursesTicks(void*) { return 0; }
void CursesWaitTick(void*, std::uint32_t) {}

void CursesEnd(void*, int status, const char*) {
  endwin();
  std::exit(status);
}

platform::Console OpenCurses() {
  std::setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  keypad(stdscr, TRUE);
  set_escdelay(25);
  start_color();
  g_sixteen = COLORS >= 16 && COLOR_PAIRS > 128;
  for (int bg = 0; bg < 8; ++bg)
    for (int fg = 0; fg < (g_sixteen ? 16 : 8); ++fg)
      init_pair(PairFor(bg << 4 | fg), static_cast<short>(platform::AnsiColour(fg)),
                static_cast<short>(platform::AnsiColour(bg)));
  platform::Console c;
  c.present = CursesPresent;
  c.flush_keys = CursesFlush;
  c.read_key = CursesReadKey;
  c.tick_count = CursesTicks;
  c.wait_tick_change = CursesWaitTick;
  c.end_program = CursesEnd;
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  platform::Console console;
  if (argc > 1 && std::strcmp(argv[1], "--ncurses") == 0) {
    console = OpenCurses();
  } else {
    std::string error;
    if (!platform::OpenTerminal(console, error)) {
      std::fprintf(stderr, "form_demo: %s\n", error.c_str());
      return 1;
    }
  }
  services::UseConsole(console);
  DrawScreen();
  SetFieldColour(current, kEdit);
  DrawHelp();
  PlaceCursor();
  for (;;) {
    services::KeyCode key = services::ReadKey();
    if (key == services::key::kEscape) services::EndProgram(0, nullptr);
    if (key == services::key::kUp || key == services::key::kDown) {
      SetFieldColour(current, kNormal);
      current = (current + (key == services::key::kDown ? 1 : kFields - 1)) % kFields;
      cursor_col = 0;
      SetFieldColour(current, kEdit);
      DrawHelp();
    } else if (key >= 32 && key <= 255 && cursor_col < kFieldWidth) {
      services::PutText(std::string(1, static_cast<char>(key)), 3 + current, kFieldCol + cursor_col, 255);
      ++cursor_col;
    }
    PlaceCursor();
  }
}

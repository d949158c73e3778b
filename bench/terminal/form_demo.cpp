// form_demo: a setup-like screen for the terminal benchmark, drawn like bh_setup's: the 14
// settings with their fields, the field being edited highlighted, a help area redrawn on
// every move, the board picker (a board number typed into setting 5 fills settings 5, 6 and
// 10 when the highlight leaves it) and the node table window (Enter on setting 11) whose
// list of 250 nodes scrolls a row at a time. It runs on the terminal back end, or with
// --ncurses on a plain ncurses back end showing the very same pictures, so that the two can
// be compared byte for byte and instruction for instruction; like a curses program, the
// ncurses one writes only the cells that changed.
//
// Keys: a printable character is typed into the current field; Up, Down and Enter move the
// highlight; Enter on setting 11 opens the node table, where Up and Down move and scroll and
// Escape closes it; Escape ends the program.
#include <curses.h>
#include <unistd.h>

#include <array>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console/cp437.h"
#include "platform/console/keys.h"
#include "platform/terminal/terminal_console.h"
#include "platform/terminal/terminal_render.h"
#include "services/text_screen.h"

namespace {

namespace key = platform::key;

// One row of the settings screen. The row is a screen row, and the width is the number of columns
// the field keeps blank or filled. Rows are 1-based, as in the image cursor that CursesPresent
// shifts down by one.
struct Setting {
  const char* label;
  int row;
  int width;
  const char* help;  // four lines of help, '\n' between them
};

// All fields start in this column. The dots of each label stop just before it, so a longer label
// gets fewer dots.
constexpr int kFieldCol = 28;
constexpr int kLabelAttr = 0x07;
constexpr int kDotsAttr = 0x08;
constexpr int kFieldAttr = 0x0F;  // bright white on black
constexpr int kFolderAttr = 0x4F; // setting 11: bright white on red
constexpr int kEditAttr = 0x1F;   // bright white on blue
constexpr int kFrameAttr = 0x03;
constexpr int kHelpAttr = 0x07;
constexpr int kTitleAttr = 0x0E;
// The help text goes inside the box that DrawScreen draws at rows 17 to 23 and columns 3 to 78:
// five rows (18 to 22) of 74 columns.
constexpr int kHelpTop = 18, kHelpLeft = 4, kHelpBottom = 22, kHelpRight = 77;

// Index s holds setting s + 1. Row 13 is skipped, because the game rules divider goes there. Code
// elsewhere relies on index 4 being the board picker and index 10 opening the node table.
const Setting kSettings[14] = {
    {"Board name", 2, 40,
     "The name of your bulletin board, as your players should see it in the\n"
     "game and in its score bulletin. Type it the way you like it written,\n"
     "small letters and all; up to 40 characters.\n"
     "Example: The Lantern and Quill BBS"},
    {"Sysop name", 3, 40,
     "Your name, or the handle your callers know you by. The game names you\n"
     "to its players as the one who runs the board.\n"
     "Type it as you like it shown; up to 40 characters.\n"
     "Example: Mira Holloway"},
    {"Local status line", 4, 1,
     "Y shows a status line on the local screen while a caller plays, with\n"
     "the caller's name and the time left; N leaves the local screen alone.\n"
     "\n"
     "Type Y or N."},
    {"Activity log", 5, 1,
     "Y keeps a log of each visit in the game folder: who played, when,\n"
     "and for how long. N writes no log.\n"
     "\n"
     "Type Y or N."},
    {"Board software", 6, 20,
     " 1 Wildcat     5 Spitfire        9 T.A.G.      13 TriBBS    17 Powerboard\n"
     " 2 Wildcat *   6 QuickBBS       10 WWIV        14 VBBS      18 Renegade\n"
     " 3 PCBoard     7 Remote Access  11 Telegard    15 Ultra\n"
     " 4 GAP         8 RBBS           12 Synchronet  16 PowerBBS"},
    {"Drop file", 7, 12,
     "The file your board writes for the game each time a caller opens the\n"
     "door. Type its name, or one of these numbers and press Enter:\n"
     "1 DOOR.SYS  2 CALLINFO.BBS  3 SFDOORS.DAT  4 DORINFO1.DEF  5 CHAIN.TXT\n"
     "A board number in setting 5 fills this in for you."},
    {"Score bulletin", 8, 40,
     "The file the game writes its score list to after each day, for your\n"
     "board to show as a bulletin. Give the whole name, folder and all.\n"
     "\n"
     "Example: C:\\PCB\\GEN\\BLT7"},
    {"Colour bulletin", 9, 40,
     "The same score list with colour codes, for callers with colour.\n"
     "Left empty, it takes the name of setting 7 up to its dot.\n"
     "\n"
     "Example: C:\\PCB\\GEN\\BLT7G"},
    {"Welcome line", 10, 50,
     "One line the game shows each player on entering, under the title.\n"
     "Up to 50 characters; leave it empty for none.\n"
     "\n"
     "Example: Welcome to the Hoard, traveller!"},
    {"Node ID name", 11, 20,
     "The name of the environment setting that holds the node number on\n"
     "boards that tell the door their node that way.\n"
     "A board number in setting 5 fills this in where the board has one.\n"
     "Example: PCBNODE"},
    {"Node table folder", 12, 40,
     "The folder of DOORINFO.DAT, the table of your board's nodes: the\n"
     "serial port, interrupt and drop-file folder of each.\n"
     "Press Enter to open the table; setup offers to create it.\n"
     "Example: C:\\PCB\\"},
    {"Turns per day", 14, 2,
     "How many turns each player gets per day, 1 to 99.\n"
     "\n"
     "\n"
     "Example: 25"},
    {"Minutes per visit", 15, 2,
     "How many minutes a visit to the game may last at most, 1 to 99.\n"
     "\n"
     "\n"
     "Example: 30"},
    {"Purge idle (days)", 16, 2,
     "Players who have not played for this many days are removed from\n"
     "the game; 0 keeps everybody.\n"
     "\n"
     "Example: 60"},
};

struct BoardType {
  const char* board;
  const char* drop;
  const char* node_id;
};
// Board number n selects entry n - 1, in the order the help of setting 5 lists them. An empty
// node_id leaves setting 10 as it is.
const BoardType kBoards[18] = {
    {"Wildcat", "DOOR.SYS", "WCNODEID"},   {"Wildcat", "CALLINFO.BBS", ""}, {"PCBoard", "DOOR.SYS", "PCBNODE"},
    {"GAP", "DOOR.SYS", ""},               {"Spitfire", "SFDOORS.DAT", ""}, {"QuickBBS", "DORINFO1.DEF", ""},
    {"Remote Access", "DORINFO1.DEF", ""}, {"RBBS", "DORINFO1.DEF", ""},    {"T.A.G.", "DORINFO1.DEF", ""},
    {"WWIV", "CHAIN.TXT", ""},             {"Telegard", "DOOR.SYS", ""},    {"Synchronet", "DOOR.SYS", ""},
    {"TriBBS", "DOOR.SYS", ""},            {"VBBS", "DOOR.SYS", ""},        {"Ultra", "DOOR.SYS", ""},
    {"PowerBBS", "DOOR.SYS", ""},          {"Powerboard", "DOOR.SYS", ""},  {"Renegade", "DOOR.SYS", ""},
};

// Every drawing call goes through this screen. main sets its console before the first draw.
services::TextScreen g_screen;  // the demo's one screen
// The typed text of each field, indexed like kSettings. A value may be shorter than its field, and
// DrawField pads it.
std::array<std::string, 14> values;
int current = 0;
// The offset inside the current field where the next typed character goes. main resets it to 0 on
// every move.
int cursor_col = 0;

[[noreturn]] void Quit() {
  services::GiveBack(g_screen);
  std::exit(0);
}

// A true result from ReadKey ends the program through Quit, so callers only ever see a key.
services::KeyCode NextKey() {
  services::KeyCode k = 0;
  if (services::ReadKey(g_screen, k)) Quit();
  return k;
}

int RestingAttr(int s) { return s == 10 ? kFolderAttr : kFieldAttr; }

// The value is padded or cut to the field width, so a shorter new value also blanks the old text.
// For example, "DOOR.SYS" in the 12-column drop file field writes 4 trailing spaces.
void DrawField(int s, int attr) {
  std::string shown = values[static_cast<std::size_t>(s)];
  shown.resize(static_cast<std::size_t>(kSettings[s].width), ' ');
  services::PutText(g_screen, shown, kSettings[s].row, kFieldCol, attr);
}

// Scrolling all five help rows blanks the area. Then the heading and up to four '\n'-separated
// lines are written one row apart. An empty line still advances the row. The last line has no
// '\n', so text stops on the terminator: "A\nB" writes A, skips 2 bytes, writes B, skips 1 byte
// and ends.
void DrawHelp() {
  services::ScrollDown(g_screen, kHelpTop, kHelpLeft, kHelpBottom, kHelpRight, 5, 0);  // blank, colours kept
  std::string first = std::to_string(current + 1) + "  " + kSettings[current].label;
  if (current == 4) first += ": type the name or a number        * with CALLINFO.BBS";
  services::PutText(g_screen, first, kHelpTop, kHelpLeft + 1, 255);
  const char* text = kSettings[current].help;
  for (int row = kHelpTop + 1; *text; ++row) {
    const char* end = std::strchr(text, '\n');
    std::size_t length = end ? static_cast<std::size_t>(end - text) : std::strlen(text);
    services::PutText(g_screen, std::string(text, length), row, kHelpLeft + 1, 255);
    text += length + (end ? 1 : 0);
  }
}

// Draws the border and fills the inside with spaces in attr. The horizontal runs are right - left
// - 1 long, so DrawBox(17, 3, 23, 78) puts a 76-byte top edge at columns 3 to 78. twin chooses
// between the two sets of border bytes.
void DrawBox(int top, int left, int bottom, int right, int attr, bool twin) {
  const std::string h(static_cast<std::size_t>(right - left - 1), twin ? '\xCD' : '\xC4');
  services::PutText(g_screen, (twin ? "\xC9" : "\xDA") + h + (twin ? "\xBB" : "\xBF"), top, left, attr);
  for (int r = top + 1; r < bottom; ++r) {
    services::PutText(g_screen, twin ? "\xBA" : "\xB3", r, left, attr);
    services::PutText(g_screen, std::string(static_cast<std::size_t>(right - left - 1), ' '), r, left + 1, attr);
    services::PutText(g_screen, twin ? "\xBA" : "\xB3", r, right, attr);
  }
  services::PutText(g_screen, (twin ? "\xC8" : "\xC0") + h + (twin ? "\xBC" : "\xD9"), bottom, left, attr);
}

// Each label is written as a two-column right-aligned number, the label and a space. The dots
// start on that trailing space, at column 5 + label length.
void DrawScreen() {
  services::SetColor(g_screen, 7, 0);
  services::ClearScreen(g_screen);
  services::PutText(g_screen, "Brimvale Hoard  Door Setup", 1, 28, kTitleAttr);
  for (int s = 0; s < 14; ++s) {
    std::string number = std::to_string(s + 1);
    if (number.size() < 2) number = " " + number;
    services::PutText(g_screen, number + " " + kSettings[s].label + " ", kSettings[s].row, 2, kLabelAttr);
    const int dots_from = 5 + static_cast<int>(std::strlen(kSettings[s].label));
    services::PutText(g_screen, std::string(static_cast<std::size_t>(kFieldCol - 2 - dots_from), '.'), kSettings[s].row,
                      dots_from, kDotsAttr);
    DrawField(s, RestingAttr(s));
  }
  services::PutText(g_screen, "\xC4\xC4 game rules \xC4\xC4\xC4\xC4\xC4\xC4", 13, 5, kFrameAttr);
  DrawBox(17, 3, 23, 78, kFrameAttr, false);
  services::PutText(g_screen, "\xB4 Help \xC3", 17, 5, kFrameAttr);
  // Every help cell gets kHelpAttr here, so the later scrolls that keep colours blank the help
  // area in this attribute.
  for (int r = kHelpTop; r <= kHelpBottom; ++r)
    services::PutText(g_screen, std::string(kHelpRight - kHelpLeft + 1, ' '), r, kHelpLeft, kHelpAttr);
  services::PutText(g_screen, "Enter or \x19 next setting     \x18 previous setting     Esc leave setup", 24, 9, kLabelAttr);
}

// Only the image's cursor position is set: the setting's row, shifted right by the typed offset.
void PlaceCursor() {
  g_screen.image.cursor_row = kSettings[current].row;
  g_screen.image.cursor_col = kFieldCol + cursor_col;
}

// The board picker of setting 5: a board number fills in the board's settings.
void PickBoard() {
  // atoi reads only leading digits, so "PCBoard" gives 0 and nothing changes. Typing "1" at offset
  // 0 over "PCBoard" leaves "1CBoard", which gives 1 and picks the first board.
  const int n = std::atoi(values[4].c_str());
  if (n < 1 || n > 18) return;
  const BoardType& b = kBoards[n - 1];
  values[4] = b.board;
  values[5] = b.drop;
  if (*b.node_id) values[9] = b.node_id;
  // Setting 5's own field is redrawn by main just after this returns, so only settings 6 and 10
  // are drawn here.
  DrawField(5, RestingAttr(5));
  DrawField(9, RestingAttr(9));
}

// --- the node table window ---------------------------------------------------------------

constexpr int kWinTop = 3, kWinLeft = 8, kWinBottom = 16, kWinRight = 73;
// The ten list rows are 6 to 15 inside the window at rows 3 to 16. Rows 4 and 5 hold the header
// and its divider.
constexpr int kListTop = 6, kListRows = 10, kListLeft = 10, kListRight = 71;
constexpr int kNodeNormal = 0x07, kNodeHighlight = 0x4F;
// Two bytes per cell for the whole 80x25 screen, filled by SaveWindow when the table opens.
std::array<std::uint8_t, 2 * 80 * 25> saved_screen;

// Nodes 1 to 4 take port and IRQ from kPorts, later nodes show zeros. Callers pass 1 to 250, so
// node - 1 stays in range. The line is padded to the 62 list columns, so a highlighted or plain
// line fully replaces the one before.
std::string NodeLine(int node) {
  static const char* const kPorts[4][2] = {{"03F8", "4"}, {"02F8", "3"}, {"03E8", "4"}, {"02E8", "3"}};
  char line[80];
  const char* port = node <= 4 ? kPorts[node - 1][0] : "0000";
  const char* irq = node <= 4 ? kPorts[node - 1][1] : "0";
  std::snprintf(line, sizeof line, "  %03d \xB3 %s \xB3  %s  \xB3 C:\\PCB\\NODE%d\\", node, port, irq, node);
  std::string text = line;
  text.resize(kListRight - kListLeft + 1, ' ');
  return text;
}

// Blanks the help area like DrawHelp, then fills all five rows with fixed text.
void NodeHelp() {
  services::ScrollDown(g_screen, kHelpTop, kHelpLeft, kHelpBottom, kHelpRight, 5, 0);
  services::PutText(g_screen, "Node table: one row for each node of your board, 250 in all.", kHelpTop, kHelpLeft + 1, 255);
  services::PutText(g_screen, "\x18 \x19 one node up or down     Home first node     End last node", kHelpTop + 1,
                    kHelpLeft + 1, 255);
  services::PutText(g_screen, "Enter or Ins change the highlighted node    Esc back to the settings", kHelpTop + 2,
                    kHelpLeft + 1, 255);
  services::PutText(g_screen, "Each node you change is written to DOORINFO.DAT at once: there is", kHelpTop + 3,
                    kHelpLeft + 1, 255);
  services::PutText(g_screen, "nothing to save when you leave.", kHelpTop + 4, kHelpLeft + 1, 255);
}

// Up and Down move the highlight; past the first or last row the list scrolls a row.
void NodeTable() {
  // The whole screen is saved first, so closing restores the settings, help and highlight exactly
  // as they were.
  services::SaveWindow(g_screen, 1, 1, 25, 80, saved_screen, 0);
  DrawBox(kWinTop, kWinLeft, kWinBottom, kWinRight, 0x0B, true);
  services::PutText(g_screen, " Node table  DOORINFO.DAT ", kWinTop, 27, 0x0E);
  services::PutText(g_screen, "  Node \xB3 Port \xB3 IRQ \xB3 Drop-file folder", 4, kListLeft, 0x0B);
  services::PutText(g_screen, "\xC7" + std::string(64, '\xC4') + "\xB6", 5, kWinLeft, 0x0B);
  services::PutText(g_screen, " \x18 \x19 Home End move   Enter change   Esc close ", kWinBottom, 15, 0x0B);
  // first is the node on the top list row and node the highlighted one. The loop keeps first <=
  // node < first + kListRows, and first between 1 and 241.
  int first = 1, node = 1;
  auto paint = [&] {
    for (int i = 0; i < kListRows; ++i)
      services::PutText(g_screen, NodeLine(first + i), kListTop + i, kListLeft,
                        first + i == node ? kNodeHighlight : kNodeNormal);
  };
  paint();
  NodeHelp();
  services::HideCursor(g_screen);
  for (;;) {
    const services::KeyCode k = NextKey();
    if (k == key::kEscape) break;
    // Screen row of the highlight before the move. It is unhighlighted there before node changes.
    const int row = kListTop + node - first;
    if (k == key::kDown && node < 250) {
      services::PutText(g_screen, NodeLine(node), row, kListLeft, kNodeNormal);
      ++node;
      // Moving past the bottom scrolls the list area up one row instead of repainting it, so only
      // the new bottom line is written. From first 1, Down from node 10 gives first 2 and row 6 +
      // 11 - 2 = 15.
      if (node >= first + kListRows) {
        ++first;
        services::ScrollUp(g_screen, kListTop, kListLeft, kListTop + kListRows - 1, kListRight, 1, 0);
      }
      services::PutText(g_screen, NodeLine(node), kListTop + node - first, kListLeft, kNodeHighlight);
    } else if (k == key::kUp && node > 1) {
      services::PutText(g_screen, NodeLine(node), row, kListLeft, kNodeNormal);
      --node;
      if (node < first) {
        --first;
        services::ScrollDown(g_screen, kListTop, kListLeft, kListTop + kListRows - 1, kListRight, 1, 0);
      }
      services::PutText(g_screen, NodeLine(node), kListTop + node - first, kListLeft, kNodeHighlight);
    }
  }
  services::RestoreWindow(g_screen, 1, 1, 25, 80, saved_screen, 0);
  // Undoes HideCursor from the start of the table.
  services::ShowCursor(g_screen);
}

// --- plain ncurses back end -------------------------------------------------------------

bool g_sixteen = false;
// -1 matches neither 0 nor 1, so the first present always calls curs_set.
int g_cursor_shown = -1;

// Pair numbers start at 1. With sixteen foregrounds, 0x4F maps to 1 + 4 * 16 + 15 = 80. With
// eight, it maps to 1 + 4 * 8 + 7 = 40, and brightness comes from A_BOLD instead. The blink bit is
// dropped by the & 7.
short PairFor(int attr) {
  int fg = attr & 15, bg = (attr >> 4) & 7;
  return static_cast<short>(g_sixteen ? 1 + bg * 16 + fg : 1 + bg * 8 + (fg & 7));
}

// Like a curses program, it writes only the cells that differ from its previous picture.
platform::ScreenImage g_shown;
// False until the first present, so the first picture writes every cell.
bool g_shown_known = false;

// A whole row is skipped when its bytes match the last picture. Otherwise only cells whose
// character or attribute differ are passed to curses and recorded in g_shown. The cursor goes from
// the image's 1-based position to curses' 0-based one before refresh.
void CursesPresent(void*, const platform::ScreenImage& image) {
  for (int r = 0; r < 25; ++r) {
    const std::size_t row = static_cast<std::size_t>(r * 80);
    if (g_shown_known && std::memcmp(&g_shown.cells[row], &image.cells[row], 80 * sizeof(platform::Cell)) == 0) continue;
    for (int c = 0; c < 80; ++c) {
      const platform::Cell cell = image.cells[row + static_cast<std::size_t>(c)];
      platform::Cell& shown = g_shown.cells[row + static_cast<std::size_t>(c)];
      if (g_shown_known && shown.ch == cell.ch && shown.attr == cell.attr) continue;
      shown = cell;
      wchar_t wch[2] = {static_cast<wchar_t>(platform::Cp437ToUnicode(cell.ch)), 0};
      attr_t a = (cell.attr & 0x80) ? A_BLINK : A_NORMAL;
      if (!g_sixteen && (cell.attr & 8)) a |= A_BOLD;
      cchar_t cc;
      setcchar(&cc, wch, a, PairFor(cell.attr), nullptr);
      mvadd_wch(r, c, &cc);
    }
  }
  g_shown_known = true;
  // Hiding is a flag inside cursor_start. curs_set is called only when that flag changes.
  const int shown = (image.cursor_start & platform::kCursorHidden) ? 0 : 1;
  if (shown != g_cursor_shown) {
    curs_set(shown);
    g_cursor_shown = shown;
  }
  move(image.cursor_row - 1, image.cursor_col - 1);
  refresh();
}

void CursesFlush(void*) { flushinp(); }

// Only Up, Down, Enter, Escape and characters below 256 are returned. Any other key is read and
// dropped, and the loop waits for the next one.
platform::KeyCode CursesKey() {
  for (;;) {
    wint_t ch = 0;
    int r = get_wch(&ch);
    if (r == KEY_CODE_YES) {
      if (ch == KEY_UP) return key::kUp;
      if (ch == KEY_DOWN) return key::kDown;
      if (ch == KEY_ENTER) return key::kEnter;
      continue;
    }
    if (r == OK) {
      if (ch == 0x1B) return key::kEscape;
      if (ch == '\r' || ch == '\n') return key::kEnter;
      if (ch < 256) return static_cast<platform::KeyCode>(ch);
    }
  }
}

// Reading through curses never reports failure; the key is always filled in.
bool CursesReadKey(void*, platform::KeyCode& key) {
  key = CursesKey();
  return true;
}

// The curses back end keeps no clock: the tick count stays 0 and waiting returns at once.
std::uint32_t CursesTicks(void*) { return 0; }
void CursesWaitTick(void*, std::uint32_t) {}

void CursesGiveBack(void*) { endwin(); }

// The empty locale lets wide characters be written. raw passes control keys through as characters,
// and keypad turns arrow sequences into KEY_UP and KEY_DOWN. The short escape delay lets a lone
// Escape arrive quickly.
platform::Console OpenCurses() {
  std::setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  keypad(stdscr, TRUE);
  set_escdelay(25);
  start_color();
  // Sixteen foregrounds over eight backgrounds need pairs 1 to 128, so more than 128 pairs are
  // required.
  g_sixteen = COLORS >= 16 && COLOR_PAIRS > 128;
  // Each pair is made with the same PairFor that CursesPresent uses, so every attribute it meets
  // already has its pair.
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
  c.give_back = CursesGiveBack;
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
  g_screen.console = console;
  // Settings 7, 8 and 9 start empty.
  values[0] = "The Lantern and Quill";
  values[1] = "Mira Holloway";
  values[2] = "Y";
  values[3] = "N";
  values[4] = "PCBoard";
  values[5] = "DOOR.SYS";
  values[9] = "PCBNODE";
  values[10] = "C:\\PCB\\";
  values[11] = "25";
  values[12] = "30";
  values[13] = "60";
  DrawScreen();
  for (;;) {
    // Each pass redraws the highlighted field in the edit colour and its help, for the setting
    // just moved to or returned to.
    DrawField(current, kEditAttr);
    DrawHelp();
    PlaceCursor();
    services::KeyCode k = NextKey();
    // Characters 32 to 255 are typed at the cursor. The value is first padded to the field width
    // so the index exists. Once the field is full, keys are still read but ignored. Typing
    // "Quillhaven" into setting 1 overwrites its first ten columns.
    while (k >= 32 && k <= 255) {
      const std::size_t width = static_cast<std::size_t>(kSettings[current].width);
      if (static_cast<std::size_t>(cursor_col) < width) {
        std::string& v = values[static_cast<std::size_t>(current)];
        if (v.size() < width) v.resize(width, ' ');
        v[static_cast<std::size_t>(cursor_col)] = static_cast<char>(k);
        services::PutText(g_screen, std::string(1, static_cast<char>(k)), kSettings[current].row, kFieldCol + cursor_col, 255);
        ++cursor_col;
        PlaceCursor();
      }
      k = NextKey();
    }
    if (k == key::kEscape) Quit();
    // current stays 10, so the next pass redraws setting 11 and its help over the restored screen.
    if (k == key::kEnter && current == 10) {
      NodeTable();
      continue;
    }
    // Any other key keeps the same setting and typed offset.
    if (k != key::kUp && k != key::kDown && k != key::kEnter) continue;
    if (current == 4) PickBoard();
    DrawField(current, RestingAttr(current));
    // Adding 13 modulo 14 steps back one with wrap-around. Up from setting 1 goes to 14, and Down
    // or Enter from 14 goes to 1.
    current = (current + (k == key::kUp ? 13 : 1)) % 14;
    cursor_col = 0;
  }
}

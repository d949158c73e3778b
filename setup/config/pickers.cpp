#include "config/pickers.h"

#include <array>

#include "services/help_note.h"
#include <string>
#include <string_view>


namespace config {
namespace {

struct BoardType {
  std::string_view board;    // setting 5
  std::string_view drop;     // setting 6
  std::string_view node_id;  // setting 10; empty: left as it was
};

// Board software by number 1 to 18; the names are the outside programs' own spellings.
constexpr std::array<BoardType, 18> BoardTypeTable = {{
    {"Wildcat", "DOOR.SYS", "WCNODEID"},
    {"Wildcat", "CALLINFO.BBS", ""},
    {"PCBoard", "DOOR.SYS", "PCBNODE"},
    {"GAP", "DOOR.SYS", ""},
    {"Spitfire", "SFDOORS.DAT", ""},
    {"QuickBBS", "DORINFO1.DEF", ""},
    {"Remote Access", "DORINFO1.DEF", ""},
    {"RBBS", "DORINFO1.DEF", ""},
    {"T.A.G.", "DORINFO1.DEF", ""},
    {"WWIV", "CHAIN.TXT", ""},
    {"Telegard", "DOOR.SYS", ""},
    {"Synchronet", "DOOR.SYS", ""},
    {"TriBBS", "DOOR.SYS", ""},
    {"VBBS", "DOOR.SYS", ""},
    {"Ultra", "DOOR.SYS", ""},
    {"PowerBBS", "DOOR.SYS", ""},
    {"Powerboard", "DOOR.SYS", ""},
    {"Renegade", "DOOR.SYS", ""},
}};

// Drop files by number 1 to 5.
constexpr std::array<std::string_view, 5> DropFileTable = {
    "DOOR.SYS", "CALLINFO.BBS", "SFDOORS.DAT", "DORINFO1.DEF", "CHAIN.TXT",
};

constexpr int kColumn = 28;
constexpr int kBoardRow = 6, kBoardWidth = 20;
constexpr int kDropRow = 7, kDropWidth = 12;
constexpr int kNoteScreen = 67;
constexpr int kNoteTop = 7, kNoteLeft = 41, kNoteBottom = 11, kNoteRight = 77;

// Anything above this reads as this: every such number is out of both tables anyway.
constexpr long kNumberCap = 1000000;

// Blanks before the number are skipped, "-" makes it negative, blanks between its digits
// are skipped, and it ends at any other character; no digit gives 0.
long ReadNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return 0;
  long value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ') continue;
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > kNumberCap) value = kNumberCap;
  }
  return negative ? -value : value;
}

void Redraw(services::TextScreen& screen, const std::string& setting, int row, int width) {
  std::string shown = setting;
  shown.resize(static_cast<std::size_t>(width), ' ');
  services::PutText(screen, shown, row, kColumn, services::MakeAttribute(15, 0));
}

}  // namespace

MaybeStop PickBoardType(Setup& setup, KeyCode&) {
  DoorConfig& cfg = setup.config;
  long n = ReadNumber(services::TrimText(cfg[5]));
  if (n > static_cast<long>(BoardTypeTable.size())) n = 0;
  if (n >= 1) {
    const BoardType& row = BoardTypeTable[static_cast<std::size_t>(n - 1)];
    cfg[5] = row.board;
    cfg[6] = row.drop;
    if (!row.node_id.empty()) cfg[10] = row.node_id;
  }
  Redraw(setup.sv.screen, cfg[5], kBoardRow, kBoardWidth);
  return {};
}

MaybeStop PickDropFile(Setup& setup, KeyCode&) {
  DoorConfig& cfg = setup.config;
  const char first = cfg[6].empty() ? '\0' : cfg[6][0];
  int n = first >= '0' && first <= '9' ? first - '0' : 0;
  if (n > static_cast<int>(DropFileTable.size())) n = 0;
  if (n >= 1) cfg[6] = DropFileTable[static_cast<std::size_t>(n - 1)];
  Redraw(setup.sv.screen, cfg[6], kDropRow, kDropWidth);
  if (std::string_view(cfg[6]).substr(0, 7) == "DORINFO") return ShowDropFileNote(setup);
  return {};
}

MaybeStop ShowDropFileNote(Setup& setup) {
  services::TextScreen& screen = setup.sv.screen;
  services::SaveWindow(screen, kNoteTop, kNoteLeft, kNoteBottom, kNoteRight, screen.window_buffer, 0);
  services::RowCells keys_row{};
  services::SaveRow(screen, services::kKeysRow, keys_row);
  if (MaybeStop stop = services::ShowScreen(setup.sv, kNoteScreen, false)) return stop;
  services::PutKeysLine(screen, "Press any key to go on");
  KeyCode any = 0;
  if (MaybeStop stop = services::WaitKey(screen, any)) return stop;
  services::RestoreRow(screen, services::kKeysRow, keys_row);
  services::RestoreWindow(screen, kNoteTop, kNoteLeft, kNoteBottom, kNoteRight, screen.window_buffer, 0);
  return {};
}

}  // namespace config

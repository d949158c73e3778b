#include "nodes/node_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "services/fatal_stop.h"
#include "services/help_note.h"
#include "services/screen_lib.h"

namespace nodes {
namespace {

using services::KeyCode;
using services::MaybeStop;
namespace key = services::key;

// Screen places of the editor.
constexpr int kWindowTop = 3, kWindowLeft = 8, kWindowBottom = 19, kWindowRight = 73;
constexpr int kListTop = 6, kListBottom = 15, kListLeft = 10, kListRight = 71;
constexpr int kHelpTop = 18, kHelpBottom = 22, kHelpLeft = 4, kHelpRight = 77;
// The bottom row: the help screens show the node table's keys there; the setup screen's row
// comes back when the editor closes.
constexpr int kKeysRow = 24;
constexpr int kListRows = kListBottom - kListTop + 1;

constexpr int kScreenWindow = 68;
constexpr int kScreenHelp = 69;  // + column index 0 to 3

// The three columns being edited: index 1 to 3 (0 is the list itself, for the help).
struct ColumnPlace {
  int screen_column;
  bool numeric_only;  // only the characters of a number
};
constexpr ColumnPlace kColumns[4] = {
    {.screen_column = 0, .numeric_only = false},
    {.screen_column = 18, .numeric_only = false},  // port address
    {.screen_column = 26, .numeric_only = true},   // interrupt line
    {.screen_column = 31, .numeric_only = false},  // drop-file folder
};

// Colours: list lines light grey on black, the highlighted node and the failure note
// bright white on red, the field being edited bright white on blue.
constexpr int kNormalAttribute = services::MakeAttribute(7, 0);
constexpr int kHighlightAttribute = services::MakeAttribute(15, 4);
constexpr int kEditAttribute = services::MakeAttribute(15, 1);

enum class Scroll { kNone, kUp, kDown };

// COM1 to COM4: the conventional base addresses and interrupt lines of nodes 1 to 4.
constexpr const char* kComPorts[4][2] = {{"03F8", "4"}, {"02F8", "3"}, {"03E8", "4"}, {"02E8", "3"}};

// One run of the editor: the program's services, the row painter and the open table.
struct EditorRun {
  services::Services& sv;
  NodePainter& painter;
  std::string file_name;
  services::FileHandle handle = -1;
  std::string board;  // setting 5, trimmed
  bool look_only = false;
};

template <std::size_t N>
void Assign(std::array<char, N>& field, std::string_view text) {
  field.fill(' ');
  std::memcpy(field.data(), text.data(), std::min(N, text.size()));
}

template <std::size_t N>
std::string Text(const std::array<char, N>& field) {
  return std::string(field.data(), N);
}

void BlankRecord(NodeRecord& record) {
  record.PortAddress.fill(' ');
  record.IrqLine.fill(' ');
  record.DropFolder.fill(' ');
}


std::span<std::uint8_t> Bytes(NodeRecord& record) {
  static_assert(sizeof(NodeRecord) == kNodeRecordLength);
  return {reinterpret_cast<std::uint8_t*>(&record), sizeof record};
}

// A record that is missing or cut short in the file (a table shorter than 250 records
// written by another program) shows blanks where its bytes are missing.
void ReadNode(EditorRun& run, std::int32_t node, NodeRecord& record) {
  BlankRecord(record);
  services::ReadRecord(run.sv.files, run.handle, Bytes(record), node, kNodeRecordLength);
}

// Writing a node beyond the end of a short table would leave a hole of zero bytes, which the
// game would take for records. The missing records in between are written first as what the
// editor showed for them: their surviving bytes, the rest blanks. They go with the node in
// one write, and a write that fails cuts the file back to its old length, so the table
// always holds whole records. False when the node was not written.
bool WriteNode(EditorRun& run, std::int32_t node, NodeRecord& record) {
  services::FileServices& files = run.sv.files;
  const services::FileHandle handle = run.handle;
  const std::uint32_t length = services::FileLength(files, handle);
  if (services::LastFailed(files)) return false;
  const std::int32_t whole = static_cast<std::int32_t>(length / kNodeRecordLength);
  if (node <= whole + 1) {
    services::WriteRecord(files, handle, Bytes(record), node, kNodeRecordLength);
  } else {
    std::string span;
    NodeRecord scratch;
    for (std::int32_t n = whole + 1; n < node; ++n) {
      // Only a record cut short has bytes in the file; the others are blank.
      if (n == whole + 1 && length % kNodeRecordLength != 0)
        ReadNode(run, n, scratch);
      else
        BlankRecord(scratch);
      const auto bytes = Bytes(scratch);
      span.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    const auto bytes = Bytes(record);
    span.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    services::SeekFile(files, handle, whole * kNodeRecordLength);
    if (!services::LastFailed(files)) services::WriteText(files, handle, span);
  }
  if (!services::LastFailed(files)) return true;
  if (services::FileLength(files, handle) > length) services::TruncateFile(files, handle, length);
  return false;
}

void BlankHelp(services::TextScreen& screen) {
  services::ScrollDown(screen, kHelpTop, kHelpLeft, kHelpBottom, kHelpRight, 5, 0);
}

MaybeStop ShowHelp(services::Services& sv, int column_index) {
  BlankHelp(sv.screen);
  return services::ShowScreen(sv, kScreenHelp + column_index, false);
}

// A notice in the help area: it takes the place of the help's last two rows (which tell
// that every change is written at once) and stays until the help area is drawn again.
void ShowNotice(services::TextScreen& screen, const std::string& text) {
  const int length = static_cast<int>(std::min<std::size_t>(text.size(), kHelpRight - kHelpLeft + 1));
  const int column = kHelpLeft + (kHelpRight - kHelpLeft + 1 - length) / 2;
  services::ScrollDown(screen, kHelpBottom - 1, kHelpLeft, kHelpBottom, kHelpRight, 2, 0);
  services::PutText(screen, text.substr(0, static_cast<std::size_t>(length)), kHelpBottom - 1, column,
                    kHighlightAttribute);
}

void ShowWriteFailure(services::TextScreen& screen, std::int32_t node) {
  ShowNotice(screen, " Node " + std::to_string(node) + " not saved: DOORINFO.DAT could not be written (disk full?) ");
}

// The table as this editor shows it, with `record` as node `node`: every record read through
// the open file (blanks where it has none), 250 of them or more.
std::string TableAsShown(EditorRun& run, std::int32_t node, NodeRecord& record) {
  const std::uint32_t length = services::FileLength(run.sv.files, run.handle);
  const std::int32_t count =
      std::max<std::int32_t>(kNodeCount, static_cast<std::int32_t>((length + kNodeRecordLength - 1) / kNodeRecordLength));
  std::string table;
  NodeRecord scratch;
  for (std::int32_t n = 1; n <= count; ++n) {
    if (n != node) ReadNode(run, n, scratch);
    const auto bytes = Bytes(n == node ? record : scratch);
    table.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  return table;
}

// The table was deleted or replaced by another program while open: written anew under its
// name if the sysop says so, and the editor goes on with the new file. False when the node
// is not saved.
services::MaybeStop WriteTableAnew(EditorRun& run, std::int32_t node, NodeRecord& record, bool& written) {
  written = false;
  services::KeyCode answer = 0;
  if (services::MaybeStop stop = services::Ask(
          run.sv.screen,
          {" " + std::string(kNodeFileName) + " was deleted or replaced by another program while it was open. ",
           " Write the table anew as this editor shows it, with node " + std::to_string(node) + "? "},
          "{Y} write the table anew     {N} leave this node unsaved", {'Y', 'N'}, answer))
    return stop;
  if (answer != 'Y') return {};
  const std::string table = TableAsShown(run, node, record);
  services::ReplaceFile(run.sv.files, run.file_name, table);
  if (services::LastFailed(run.sv.files)) return {};
  services::CloseFile(run.sv.files, run.handle);
  services::OpenFile(run.sv.files, run.file_name, run.handle);
  written = !services::LastFailed(run.sv.files);
  return {};
}

std::string NodeLine(std::int32_t node, const NodeRecord& record) {
  char number[16];
  std::snprintf(number, sizeof number, "  %03d", static_cast<int>(node));
  std::string line = number;
  line += " \xB3 ";
  line += Text(record.PortAddress);
  line += " \xB3  ";
  line += Text(record.IrqLine);
  line += " \xB3 ";
  line += Text(record.DropFolder);
  line += ' ';
  return line;
}

// Draws node `node`'s line from the current record. With repaint_previous the line painted
// last goes back to normal colours first, on its old row, so that a scroll then carries it
// along; the new line then lands on the row the scroll has blanked.
void PaintNodeRow(EditorRun& run, std::int32_t node, const NodeRecord& record, int row, bool highlighted,
                  bool repaint_previous, Scroll scroll) {
  services::TextScreen& screen = run.sv.screen;
  NodePainter& last = run.painter;
  if (repaint_previous) services::PutText(screen, last.last_line, last.last_row, kListLeft, kNormalAttribute);
  if (scroll == Scroll::kUp) services::ScrollDown(screen, kListTop, kListLeft, kListBottom, kListRight, 1, 0);
  if (scroll == Scroll::kDown) services::ScrollUp(screen, kListTop, kListLeft, kListBottom, kListRight, 1, 0);
  last.last_line = NodeLine(node, record);
  last.last_row = row;
  services::PutText(screen, last.last_line, row, kListLeft, highlighted ? kHighlightAttribute : kNormalAttribute);
}

// Paints nodes first to first + 9 and highlights `current` on its row; `record` ends up
// holding the current node.
void PaintPage(EditorRun& run, std::int32_t first, std::int32_t current, int row, NodeRecord& record) {
  for (std::int32_t n = first; n < first + kListRows; ++n) {
    ReadNode(run, n, record);
    PaintNodeRow(run, n, record, kListTop + (n - first), false, false, Scroll::kNone);
  }
  ReadNode(run, current, record);
  PaintNodeRow(run, current, record, row, true, false, Scroll::kNone);
}



// Edits the three columns of the highlighted node and writes it back, whatever key
// ended the edit.
MaybeStop EditNode(EditorRun& run, std::int32_t node, int row, NodeRecord& record) {
  services::Services& sv = run.sv;
  PaintNodeRow(run, node, record, row, false, false, Scroll::kNone);
  int column_index = 1;
  for (;;) {
    if (MaybeStop stop = ShowHelp(sv, column_index)) return stop;
    if (column_index == 3 && services::TrimText(Text(record.DropFolder)).empty()) {
      // Without a default for this board the field is left exactly as it is, NULs included.
      const std::string folder = DefaultFolder(run.board, node);
      if (!folder.empty()) Assign(record.DropFolder, folder);
    }
    std::string text = column_index == 1   ? Text(record.PortAddress)
                       : column_index == 2 ? Text(record.IrqLine)
                                           : Text(record.DropFolder);
    int used_length = 0;
    KeyCode exit_key = 0;
    const ColumnPlace& place = kColumns[column_index];
    if (MaybeStop stop = services::EditField(sv.screen, sv.editor, text, used_length, exit_key, place.numeric_only,
                                             true, kNormalAttribute, kEditAttribute, row, place.screen_column))
      return stop;
    if (column_index == 1) Assign(record.PortAddress, text);
    if (column_index == 2) Assign(record.IrqLine, text);
    if (column_index == 3) {
      Assign(record.DropFolder, StoredFolder(text));
      services::PutText(sv.screen, Text(record.DropFolder), row, place.screen_column, kNormalAttribute);
    }
    if (exit_key == key::kEnter || exit_key == key::kRight) column_index = column_index % 3 + 1;
    if (exit_key == key::kEscape || exit_key == key::kUp || exit_key == key::kDown) break;
  }
  bool written = false;
  if (services::StillNamedBy(sv.files, run.handle, run.file_name)) {
    written = WriteNode(run, node, record);
  } else if (MaybeStop stop = WriteTableAnew(run, node, record, written)) {
    return stop;
  }
  PaintNodeRow(run, node, record, row, true, false, Scroll::kNone);
  if (MaybeStop stop = ShowHelp(sv, 0)) return stop;
  if (!written) ShowWriteFailure(sv.screen, node);
  return {};
}

}  // namespace

NodeRecord DefaultRecord(int node) {
  NodeRecord record;
  BlankRecord(record);
  if (node >= 1 && node <= 4) {
    Assign(record.PortAddress, kComPorts[node - 1][0]);
    Assign(record.IrqLine, kComPorts[node - 1][1]);
  } else {
    Assign(record.PortAddress, "0000");
    Assign(record.IrqLine, "0");
  }
  return record;
}

std::string DefaultTableBytes() {
  std::string table;
  table.reserve(kNodeCount * kNodeRecordLength);
  for (std::int32_t n = 1; n <= kNodeCount; ++n) {
    NodeRecord record = DefaultRecord(n);
    const auto bytes = Bytes(record);
    table.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  return table;
}

// The folder the board would use for this node when the sysop has set none.
std::string DefaultFolder(std::string_view board, std::int32_t node) {
  const std::string number = std::to_string(node);
  if (board == "Wildcat") return "C:\\WC30\\WCWORK\\NODE" + number + "\\";
  if (board == "PCBoard") return "C:\\PCB\\NODE" + number + "\\";
  return "";
}

// Stored form of a folder: capitals, no blanks around it, ending in a backslash.
std::string StoredFolder(std::string_view typed) {
  std::string folder(typed);
  for (char& c : folder)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  folder = services::TrimText(folder);
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

bool WriteNodeTable(services::FileServices& files, std::string_view folder, std::string_view table) {
  // Written whole or not at all: a failure leaves any old table as it was.
  services::ReplaceFile(files, std::string(folder) + std::string(kNodeFileName), table);
  return !services::LastFailed(files);
}

MaybeStop CreateNodeTable(services::Services& sv, std::string_view folder) {
  if (!WriteNodeTable(sv.files, folder, DefaultTableBytes()))
    return services::FatalStop(sv.screen, sv.files, 0, "node table not created");
  return {};
}

MaybeStop EditNodeTable(services::Services& sv, NodePainter& painter, std::string_view file_name,
                        std::string_view board_name, bool look_only, bool& opened) {
  services::TextScreen& screen = sv.screen;
  EditorRun run{.sv = sv,
                .painter = painter,
                .file_name = std::string(file_name),
                .handle = -1,
                .board = services::TrimText(board_name),
                .look_only = look_only};
  opened = false;
  services::SaveWindow(screen, kWindowTop, kWindowLeft, kWindowBottom, kWindowRight, screen.window_buffer, 0);
  std::array<std::uint8_t, 2 * platform::kScreenCols> keys_row{};
  services::SaveWindow(screen, kKeysRow, 1, kKeysRow, platform::kScreenCols, keys_row, 0);
  auto give_window_back = [&] {
    services::RestoreWindow(screen, kWindowTop, kWindowLeft, kWindowBottom, kWindowRight, screen.window_buffer, 0);
    services::RestoreWindow(screen, kKeysRow, 1, kKeysRow, platform::kScreenCols, keys_row, 0);
  };
  if (MaybeStop stop = services::ShowScreen(sv, kScreenWindow, false)) return stop;
  if (MaybeStop stop = ShowHelp(sv, 0)) return stop;
  if (look_only)
    services::OpenFileReadOnly(sv.files, file_name, run.handle);
  else
    services::OpenFile(sv.files, file_name, run.handle);
  if (services::LastFailed(sv.files)) {
    // Nothing is lost by going back: the caller tells the sysop why (LastFailureText).
    give_window_back();
    return {};
  }
  opened = true;

  NodeRecord record;  // the highlighted node
  std::int32_t node = 1;
  int row = kListTop;
  PaintPage(run, 1, node, row, record);
  for (;;) {
    KeyCode pressed = 0;
    if (MaybeStop stop = services::WaitKey(screen, pressed)) return stop;
    switch (pressed) {
      case key::kUp:
        if (node <= 1) break;
        --node;
        ReadNode(run, node, record);
        if (row > kListTop)
          PaintNodeRow(run, node, record, --row, true, true, Scroll::kNone);
        else
          PaintNodeRow(run, node, record, row, true, true, Scroll::kUp);
        break;
      case key::kDown:
        if (node >= kNodeCount) break;
        ++node;
        ReadNode(run, node, record);
        if (row < kListBottom)
          PaintNodeRow(run, node, record, ++row, true, true, Scroll::kNone);
        else
          PaintNodeRow(run, node, record, row, true, true, Scroll::kDown);
        break;
      case key::kHome:
        if (node == 1) break;
        node = 1;
        row = kListTop;
        PaintPage(run, 1, node, row, record);
        break;
      case key::kEnd:
        if (node >= kNodeCount) break;
        node = kNodeCount;
        row = kListBottom;
        PaintPage(run, kNodeCount - kListRows + 1, node, row, record);
        break;
      case key::kEnter:
      case key::kIns:
        if (look_only) {
          ShowNotice(screen, " Looking only: another setup of this game is running; nodes are not changed ");
          break;
        }
        if (MaybeStop stop = EditNode(run, node, row, record)) return stop;
        break;
      case key::kEscape:
        services::CloseFile(sv.files, run.handle);
        give_window_back();
        return {};
      default:
        break;
    }
  }
}

}  // namespace nodes

#include "config/folder_check.h"

#include <algorithm>
#include <string>
#include <vector>

#include "config/rules.h"
#include "nodes/node_table.h"
#include "services/drive_map.h"
#include "services/screen_lib.h"
#include "services/help_note.h"

namespace config {
namespace {

// The window of the node table question and of the unreachable-folder note.
constexpr int kTop = 13, kLeft = 28, kBottom = 17, kRight = 65;
constexpr int kScreenCreateQuestion = 66;
constexpr int kScreenUnreachable = 74;
// Where the program writes into those windows: the folder the question is about, and the
// reason the folder cannot be reached (two lines).
constexpr int kTextColumn = 30, kTextWidth = 35;
constexpr int kQuestionFolderRow = 15;
constexpr int kReasonRow = 15;
constexpr int kQuestionAttribute = services::MakeAttribute(14, 1);  // yellow on blue
constexpr int kReasonAttribute = services::MakeAttribute(15, 4);    // bright white on red
// FileError of a drive letter the system cannot reach (not mapped to a folder here).
constexpr int kUnreachableDrive = 77;

// `text` cut into lines of at most `width` characters at blanks where it can be.
std::vector<std::string> Wrapped(const std::string& text, std::size_t width, std::size_t lines) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size() && out.size() < lines) {
    std::size_t end = std::min(text.size(), at + width);
    if (end < text.size()) {
      const std::size_t blank = text.rfind(' ', end);
      if (blank != std::string::npos && blank > at) end = blank;
    }
    out.push_back(text.substr(at, end - at));
    at = end;
    while (at < text.size() && text[at] == ' ') ++at;
  }
  return out;
}

void PutInWindow(services::TextScreen& screen, const std::string& text, int row, int attribute) {
  std::string line = text.substr(0, kTextWidth);
  line.resize(kTextWidth, ' ');
  services::PutText(screen, line, row, kTextColumn, attribute);
}

void SaveNoteWindow(services::TextScreen& screen) {
  services::SaveWindow(screen, kTop, kLeft, kBottom, kRight, screen.window_buffer, 0);
}
void RestoreNoteWindow(services::TextScreen& screen) {
  services::RestoreWindow(screen, kTop, kLeft, kBottom, kRight, screen.window_buffer, 0);
}

// Y or N, upper case; every other key is ignored.
MaybeStop AskYesNo(services::TextScreen& screen, char& answer) {
  for (;;) {
    KeyCode k = 0;
    if (MaybeStop stop = services::WaitKey(screen, k)) return stop;
    if (k == 'Y' || k == 'y' || k == 'N' || k == 'n') {
      answer = k == 'Y' || k == 'y' ? 'Y' : 'N';
      return {};
    }
  }
}

// The editor could not open the table (another user's file or link, no permission): the
// sysop is told why while setting 11 is edited again, and nothing of the session is lost.
MaybeStop EditOrSayWhy(Setup& setup, const std::string& file_name) {
  bool opened = false;
  if (MaybeStop stop = nodes::EditNodeTable(setup.sv, setup.node_painter, file_name, setup.config[5],
                                            setup.look_only, opened))
    return stop;
  if (!opened)
    setup.pending_note = {" The node table cannot be opened: ",
                          " " + services::LastFailureText(setup.sv.files) + " "};
  return {};
}

}  // namespace

MaybeStop CheckNodeTableFolder(Setup& setup, KeyCode& exit_key) {
  services::TextScreen& screen = setup.sv.screen;
  std::string& folder = setup.config[11];
  folder = NodeTableFolderOf(folder);

  const std::string file_name = folder + std::string(nodes::kNodeFileName);
  const bool present = services::FileExists(setup.sv.files, file_name) != 0;
  const int error = services::LastErrorNumber(setup.sv.files);

  if (present) {
    if (exit_key == services::key::kEnter) {
      services::HideCursor(screen);
      if (MaybeStop stop = EditOrSayWhy(setup, file_name)) return stop;
      services::ShowCursor(screen);
      exit_key = 0;
    }
    return {};
  }

  if (error == kUnreachableDrive) {
    // Kept as typed: the game may well see that drive. The sysop is told why setup cannot,
    // and how to let it, and moves on as the key says.
    const std::string reason = services::LastFailureReason(setup.sv.files);
    setup.pending_note = {" " + reason + ": setting 11 is kept as typed. ",
                          " To open its node table here, " + std::string(services::kDriveMapHint) + ". "};
    return {};
  }

  if ((error == 0 || error == 53) && setup.look_only) {
    // Another setup holds the game: nothing is created.
    setup.pending_note = {" There is no " + std::string(nodes::kNodeFileName) + " in that folder yet. ",
                          " Looking only: it is not created while " + setup.lock.holder + " sets up this game. "};
    exit_key = 0;
    return {};
  }

  exit_key = 0;
  SaveNoteWindow(screen);
  services::RowCells keys_row{};
  services::SaveRow(screen, services::kKeysRow, keys_row);
  if (error == 0 || error == 53) {
    if (MaybeStop stop = services::ShowScreen(setup.sv, kScreenCreateQuestion, false)) return stop;
    // The question is about this folder only: the table is created nowhere else.
    PutInWindow(screen, folder.empty() ? "the game's own folder" : folder, kQuestionFolderRow, kQuestionAttribute);
    services::PutKeysLine(screen, "{Y} create the node table     {N} not now");
    char answer = 0;
    if (MaybeStop stop = AskYesNo(screen, answer)) return stop;
    services::RestoreRow(screen, services::kKeysRow, keys_row);
    if (answer == 'N') {
      RestoreNoteWindow(screen);
      folder.clear();
      return {};
    }
    if (MaybeStop stop = nodes::CreateNodeTable(setup.sv, folder)) return stop;
    RestoreNoteWindow(screen);
    return EditOrSayWhy(setup, file_name);
  }
  // A folder that cannot be searched (missing, not a folder, a device, no permission): the
  // note says which.
  const std::string reason = services::LastFailureReason(setup.sv.files);
  if (MaybeStop stop = services::ShowScreen(setup.sv, kScreenUnreachable, false)) return stop;
  const std::vector<std::string> lines = Wrapped(reason + ".", kTextWidth, 2);
  for (std::size_t i = 0; i < lines.size(); ++i)
    PutInWindow(screen, lines[i], kReasonRow + static_cast<int>(i), kReasonAttribute);
  services::PutKeysLine(screen, "Press any key to go on");
  KeyCode any = 0;
  if (MaybeStop stop = services::WaitKey(screen, any)) return stop;
  services::RestoreRow(screen, services::kKeysRow, keys_row);
  RestoreNoteWindow(screen);
  folder.clear();
  return {};
}

}  // namespace config

#include "config/folder_check.h"

#include <string>

#include "nodes/node_table.h"

namespace config {
namespace {

// The window of the node table question and of the unreachable-folder note.
constexpr int kTop = 13, kLeft = 28, kBottom = 17, kRight = 65;
constexpr int kScreenCreateQuestion = 66;
constexpr int kScreenUnreachable = 74;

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
  if (MaybeStop stop = nodes::EditNodeTable(setup.sv, setup.node_painter, file_name, setup.config[5], opened))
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
  folder = services::TrimText(folder);
  const std::size_t named = folder.find(nodes::kNodeFileName);
  if (named != std::string::npos) folder.resize(named);
  if (!folder.empty() && folder.back() != '\\') folder += '\\';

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

  exit_key = 0;
  SaveNoteWindow(screen);
  if (error == 0 || error == 53) {
    if (MaybeStop stop = services::ShowScreen(setup.sv, kScreenCreateQuestion, false)) return stop;
    char answer = 0;
    if (MaybeStop stop = AskYesNo(screen, answer)) return stop;
    if (answer == 'N') {
      RestoreNoteWindow(screen);
      folder.clear();
      return {};
    }
    if (MaybeStop stop = nodes::CreateNodeTable(setup.sv, folder)) return stop;
    RestoreNoteWindow(screen);
    return EditOrSayWhy(setup, file_name);
  }
  // A folder that cannot be searched (missing, a drive letter, no permission).
  if (MaybeStop stop = services::ShowScreen(setup.sv, kScreenUnreachable, false)) return stop;
  KeyCode any = 0;
  if (MaybeStop stop = services::WaitKey(screen, any)) return stop;
  RestoreNoteWindow(screen);
  folder.clear();
  return {};
}

}  // namespace config

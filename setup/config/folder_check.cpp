#include "config/folder_check.h"

#include <string>

#include "config/config_file.h"
#include "config/setup_loop.h"
#include "nodes/node_table.h"
#include "services/files.h"
#include "services/screen_lib.h"

namespace config {
namespace {

// The window of the node table question and of the unreachable-folder note.
constexpr int kTop = 13, kLeft = 28, kBottom = 17, kRight = 65;
constexpr int kScreenCreateQuestion = 66;
constexpr int kScreenUnreachable = 74;

void SaveNoteWindow() { services::SaveWindow(kTop, kLeft, kBottom, kRight, services::WindowBuffer(), 0); }
void RestoreNoteWindow() { services::RestoreWindow(kTop, kLeft, kBottom, kRight, services::WindowBuffer(), 0); }

// Y or N, upper case; every other key is ignored.
char AskYesNo() {
  for (;;) {
    const services::KeyCode k = services::WaitKey();
    if (k == 'Y' || k == 'y') return 'Y';
    if (k == 'N' || k == 'n') return 'N';
  }
}

// The editor could not open the table (another user's file or link, no permission): the
// sysop is told why while setting 11 is edited again, and nothing of the session is lost.
void EditOrSayWhy(const std::string& file_name) {
  if (nodes::EditNodeTable(file_name, Config()[5])) return;
  ShowNoteWithNextHelp({" The node table cannot be opened: ", " " + services::LastFailureText() + " "});
}

}  // namespace

void CheckNodeTableFolder(services::KeyCode& exit_key) {
  std::string& folder = Config()[11];
  folder = services::TrimText(folder);
  const std::size_t named = folder.find(nodes::kNodeFileName);
  if (named != std::string::npos) folder.resize(named);
  if (!folder.empty() && folder.back() != '\\') folder += '\\';

  const std::string file_name = folder + std::string(nodes::kNodeFileName);
  const bool present = services::FileExists(file_name) != 0;
  const int error = services::LastErrorNumber();

  if (present) {
    if (exit_key == services::key::kEnter) {
      services::HideCursor();
      EditOrSayWhy(file_name);
      services::ShowCursor();
      exit_key = 0;
    }
    return;
  }

  exit_key = 0;
  SaveNoteWindow();
  if (error == 0 || error == 53) {
    services::ShowScreen(kScreenCreateQuestion, 0);
    if (AskYesNo() == 'N') {
      RestoreNoteWindow();
      folder.clear();
      return;
    }
    nodes::CreateNodeTable(folder);
    RestoreNoteWindow();
    EditOrSayWhy(file_name);
    return;
  }
  // A folder that cannot be searched (missing, a drive letter, no permission).
  services::ShowScreen(kScreenUnreachable, 0);
  services::WaitKey();
  RestoreNoteWindow();
  folder.clear();
}

}  // namespace config

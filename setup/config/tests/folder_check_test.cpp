// CheckNodeTableFolder, the after-edit rule of setting 11.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/folder_check.h"
#include "config/setup_loop.h"
#include "platform/console/memory_console.h"
#include "testing/program_under_test.h"
#include "testing/setup_support.h"
#include "testing/support.h"

namespace {

using namespace test_support;
using platform::KeyCode;
namespace key = services::key;

enum class Layout { kNothing, kTableHere, kTableInNodes, kEmptyNodes };

struct FolderCase {
  const char* name;
  Layout layout;
  std::string folder;  // setting 11 as the field left it
  int exit_key;
  std::vector<int> keys;
  std::string want_folder;
  int want_key;
  bool editor_opened;
  const char* created;  // where a new table appears, or null
};

class FolderCheck : public ::testing::Test, public ProgramUnderTest {
 protected:
  void SetUp() override { Fresh(); }

  // A new game folder as the current folder, holding the node table's test library, and the
  // program as at its start.
  void Fresh() {
    folder_.reset();
    folder_.emplace("folder_check_test");
    dir_ = folder_->path();
    WriteFileBytes(dir_ / "BRIMVALE.SLB", NodeTestLibraryBytes());
    Restart();
  }
  void Keys(std::initializer_list<int> keys) { QueueKeys(console, keys); }
  void Repeat(int key, int times) {
    for (int i = 0; i < times; ++i) QueueKeys(console, {key});
  }
  void Lay(Layout layout) {
    if (layout == Layout::kTableHere) WriteFileBytes(dir_ / "DOORINFO.DAT", DefaultNodeTableBytes());
    if (layout == Layout::kTableInNodes || layout == Layout::kEmptyNodes) fs::create_directory(dir_ / "Nodes");
    if (layout == Layout::kTableInNodes) WriteFileBytes(dir_ / "Nodes" / "DOORINFO.DAT", DefaultNodeTableBytes());
  }
  // Runs the rule with setting 11 = folder; true when it came back.
  bool Check(const std::string& folder, KeyCode& exit_key) {
    Program().config[11] = folder;
    return RanToEnd(Record(config::CheckNodeTableFolder(Program(), exit_key)));
  }
  // The whole program; true when it came to its end before its keys ran out.
  bool RunsToEnd() { return RanToEnd(Record(config::RunSetup(Program()))); }

  std::optional<CurrentTempFolder> folder_;
  fs::path dir_;
};

TEST_F(FolderCheck, Outcomes) {
  const int enter = key::kEnter, esc = key::kEscape, up = key::kUp, down = key::kDown;
  const std::vector<FolderCase> cases = {
      {"present, Enter opens the editor", Layout::kTableInNodes, "NODES\\", enter, {esc}, "NODES\\", 0, true, nullptr},
      {"backslash added", Layout::kTableInNodes, "NODES", enter, {esc}, "NODES\\", 0, true, nullptr},
      {"blanks trimmed", Layout::kTableInNodes, "  NODES\\   ", enter, {esc}, "NODES\\", 0, true, nullptr},
      {"file name cut off", Layout::kTableInNodes, "NODES\\DOORINFO.DAT", enter, {esc}, "NODES\\", 0, true, nullptr},
      {"file name without backslash", Layout::kTableInNodes, "NODESDOORINFO.DAT  ", enter, {esc}, "NODES\\", 0, true,
       nullptr},
      {"file name alone", Layout::kTableHere, "DOORINFO.DAT", enter, {esc}, "", 0, true, nullptr},
      {"empty: current folder", Layout::kTableHere, "    ", enter, {esc}, "", 0, true, nullptr},
      {"present, Down moves on", Layout::kTableInNodes, "NODES", down, {}, "NODES\\", down, false, nullptr},
      {"present, Up moves on", Layout::kTableInNodes, "NODES\\", up, {}, "NODES\\", up, false, nullptr},
      {"present, Escape goes on to the exit question", Layout::kTableHere, "", esc, {}, "", esc, false, nullptr},
      {"missing, N", Layout::kEmptyNodes, "NODES\\", enter, {'N'}, "", 0, false, nullptr},
      {"missing, n after ignored keys", Layout::kEmptyNodes, "NODES\\", esc, {esc, 'x', 'Q', down, enter, 'n'}, "",
       0, false, nullptr},
      {"missing, Y creates and edits", Layout::kEmptyNodes, "NODES", down, {'Y', esc}, "NODES\\", 0, true,
       "Nodes/DOORINFO.DAT"},
      {"missing here, y after ignored keys", Layout::kNothing, "", up, {'x', esc, 'y', esc}, "", 0, true,
       "DOORINFO.DAT"},
      {"missing folder is unreachable", Layout::kNothing, "NOWHERE\\", enter, {'x'}, "", 0, false, nullptr},
      {"any key closes the note", Layout::kNothing, "NOWHERE\\", down, {esc}, "", 0, false, nullptr},
#ifndef _WIN32  // Windows has no drive map: its drive letters are its own
      // An unmapped drive letter is kept as typed and passed; the note says why.
      {"drive letter not mapped, Enter", Layout::kTableHere, "C:\\DOORS\\", enter, {}, "C:\\DOORS\\", enter, false,
       nullptr},
      {"drive letter not mapped, Escape", Layout::kTableHere, "c:\\doors", esc, {}, "c:\\doors\\", esc, false,
       nullptr},
#endif
  };
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Lay(c.layout);
    PaintPattern();
    const platform::ScreenImage before = Screen();
    for (int k : c.keys) console.keys.push_back(static_cast<KeyCode>(k));
    KeyCode exit_key = static_cast<KeyCode>(c.exit_key);
    ASSERT_TRUE(Check(c.folder, exit_key));
    EXPECT_EQ(Program().config[11], c.want_folder);
    EXPECT_EQ(exit_key, c.want_key);
    EXPECT_TRUE(console.keys.empty());
    EXPECT_EQ(TextAt(kNodeHelpMarkRow, 5, 6) == "HELP69", c.editor_opened);
    EXPECT_TRUE(SameCells(before, 13, 28, 17, 65));  // the question window is given back
    EXPECT_TRUE(SameCells(before, 3, 8, 17, 73));
    if (c.created) {
      EXPECT_EQ(ReadFileBytes(dir_ / c.created), DefaultNodeTableBytes());
    } else if (c.layout == Layout::kNothing) {
      EXPECT_FALSE(fs::exists(dir_ / "DOORINFO.DAT"));
    } else if (c.layout == Layout::kEmptyNodes) {
      EXPECT_FALSE(fs::exists(dir_ / "Nodes" / "DOORINFO.DAT"));
    }
    EXPECT_FALSE(fs::exists(dir_ / "NOWHERE"));
  }
}

// A folder that cannot be searched is emptied with the true reason in the note's window; a
// drive letter without a map is kept, with a note under the next help that says how to map it.
TEST_F(FolderCheck, UnreachableFoldersSayWhy) {
  struct Case {
    const char* folder;
    std::string reason;  // rows 15 and 16 of the window, trimmed and joined; empty: no window
    std::string note;    // the pending note's first line; empty: none
    std::string kept;    // setting 11 afterwards
  };
  const Case cases[] = {
      {"NOWHERE\\", "No such folder.", "", ""},
      {"CON\\", "CON is a device name, not a folder.", "", ""},
      {"lpt1.txt\\", "lpt1.txt is a device name, not a folder.", "", ""},
      {"DATA.DAT\\", "DATA.DAT is a file, not a folder.", "", ""},
#ifndef _WIN32
      {"C:\\DOORS\\BRIMVALE\\NODES\\", "",
       "Drive C: is not mapped to a folder: setting 11 is kept as typed.", "C:\\DOORS\\BRIMVALE\\NODES\\"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    Fresh();
    WriteFileBytes(dir_ / "DATA.DAT", "x");
    Keys({'x'});
    KeyCode exit_key = key::kEnter;
    ASSERT_TRUE(Check(c.folder, exit_key));
    const std::string shown = services::TrimText(TextAt(console.shown, 15, 30, 35)) + " " +
                              services::TrimText(TextAt(console.shown, 16, 30, 35));
    if (c.reason.empty()) {
      EXPECT_EQ(console.key_waits, 0);
      EXPECT_EQ(exit_key, key::kEnter);
    } else {
      EXPECT_EQ(services::TrimText(shown), c.reason);
      EXPECT_EQ(TextAt(console.shown, kNodeQuestionRow, 30, 24), "FOLDER CANNOT BE REACHED");
      EXPECT_EQ(exit_key, 0);
    }
    EXPECT_EQ(Program().pending_note.empty() ? "" : services::TrimText(Program().pending_note[0]), c.note);
    EXPECT_EQ(Program().config[11], c.kept);
    EXPECT_FALSE(fs::exists(dir_ / "DOORINFO.DAT"));
  }
}

// The creation question names the folder it is about: setting 11's, or the game's own.
TEST_F(FolderCheck, CreationQuestionNamesItsFolder) {
  fs::create_directory(dir_ / "NODES");
  for (const char* folder : {"NODES\\", ""}) {
    SCOPED_TRACE(folder);
    Restart();
    Keys({'N'});
    KeyCode exit_key = key::kEnter;
    ASSERT_TRUE(Check(folder, exit_key));
    const std::string want = *folder ? "NODES\\" : "the game's own folder";
    EXPECT_EQ(services::TrimText(TextAt(console.shown, 15, 30, 35)), want);
  }
}

// Leaving setting 11 in the running field loop: where each way out leads next.
TEST_F(FolderCheck, LeavingSettingElevenInTheFieldLoop) {
  struct Case {
    const char* name;
    bool table;             // NODES\DOORINFO.DAT is there
    std::vector<int> keys;  // once setting 11 is being edited
    int row;                // row of the setting edited when the keys run out; 0: none
    bool editor;            // the node table editor is up when the keys run out
    bool question;          // the creation question is up when the keys run out
    std::string setting;    // setting 11 afterwards
  };
  const int enter = key::kEnter, esc = key::kEscape, down = key::kDown;
  const std::vector<Case> cases = {
      {"present, Enter opens the editor", true, {enter}, 0, true, false, "NODES\\"},
      {"and Escape there comes back to setting 11", true, {enter, esc}, 12, false, false, "NODES\\"},
      {"present, Down moves on to setting 12", true, {down}, 14, false, false, "NODES\\"},
      {"missing, Escape asks the creation question", false, {esc}, 0, false, true, "NODES\\"},
      {"N empties setting 11 and stays on it", false, {esc, 'N'}, 12, false, false, ""},
      {"Y creates the table and opens the editor", false, {esc, 'Y'}, 0, true, false, "NODES\\"},
      {"and Escape there comes back to setting 11", false, {esc, 'Y', esc}, 12, false, false, "NODES\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    fs::create_directory(dir_ / "NODES");
    if (c.table) WriteFileBytes(dir_ / "NODES" / "DOORINFO.DAT", DefaultNodeTableBytes());
    WriteFileBytes(dir_ / "BRIMVALE.CFG", "\r\n\r\n\r\nNOLOG\r\n\r\n\r\n\r\n\r\n\r\n\r\nNODES\\\r\n\r\n\r\n\r\n");
    Repeat(key::kDown, 10);  // settings 1 to 10
    for (int k : c.keys) console.keys.push_back(static_cast<KeyCode>(k));
    EXPECT_FALSE(RunsToEnd());
    EXPECT_EQ(services::TrimText(Program().config[11]), c.setting);
    if (c.row) {
      EXPECT_EQ(Screen().cursor_row, c.row);
      EXPECT_EQ(AttrAt(c.row, 28), 31);  // its field is being edited
    }
    EXPECT_EQ(TextAt(kNodeHelpMarkRow, 5, 6) == "HELP69", c.editor);
    EXPECT_EQ(TextAt(kNodeQuestionRow, 30, 26) == "CREATE THE NODE TABLE? Y/N", c.question);
    const bool created = c.keys.size() > 1 && c.keys[1] == 'Y';
    EXPECT_EQ(fs::exists(dir_ / "NODES" / "DOORINFO.DAT"), c.table || created);
  }
}

// A configuration written for the game under a DOS emulator names its node table's folder
// with a drive letter this machine has not mapped: passing setting 11 keeps it, and leaving
// with Y saves it as it was; no node table appears anywhere.
TEST_F(FolderCheck, UnmappedDriveLetterSurvivesTheRunAndNothingStrayIsCreated) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has drive letters of its own";
#endif
  const std::string file = "\r\n\r\n\r\nNOLOG\r\n\r\n\r\n\r\n\r\n\r\n\r\nC:\\DOORS\\BRIMVALE\\NODES\\\r\n\r\n\r\n\r\n";
  WriteFileBytes(dir_ / "BRIMVALE.CFG", file);
  Repeat(key::kDown, 10);
  Keys({key::kDown, key::kEscape, 'Y'});
  const Outcome out = OutcomeOf(Record(config::RunSetup(Program())));
  ASSERT_TRUE(out.ended);
  EXPECT_EQ(ReadFileBytes(dir_ / "BRIMVALE.CFG"), file);
  EXPECT_FALSE(fs::exists(dir_ / "DOORINFO.DAT"));
}

// A node table that is there but cannot be opened (another user's link, a read-only file)
// no longer ends the program: the sysop is told why while setting 11 is edited again.
TEST_F(FolderCheck, TableThatCannotBeOpenedIsToldAndNothingIsLost) {
  WriteFileBytes(dir_ / "DOORINFO.DAT", DefaultNodeTableBytes(), 0444);
  WriteFileBytes(dir_ / "BRIMVALE.CFG", "Big Board\r\n");
  Repeat(key::kDown, 10);
  Keys({key::kEnter});
  EXPECT_FALSE(RunsToEnd());
  EXPECT_EQ(Screen().cursor_row, 12);
  EXPECT_EQ(services::TrimText(TextAt(21, 4, 74)), "The node table cannot be opened:");
  EXPECT_EQ(services::TrimText(TextAt(22, 4, 74)), "DOORINFO.DAT: File is read-only");
  EXPECT_EQ(services::TrimText(Program().config[1]), "Big Board");
  EXPECT_EQ(ReadFileBytes(dir_ / "DOORINFO.DAT"), DefaultNodeTableBytes());
}

TEST_F(FolderCheck, QuestionAndNoteShowInTheirWindow) {
  fs::create_directory(dir_ / "NODES");
  KeyCode exit_key = key::kEnter;
  EXPECT_FALSE(Check("NODES\\", exit_key));
  EXPECT_EQ(TextAt(kNodeQuestionRow, 30, 26), "CREATE THE NODE TABLE? Y/N");
  EXPECT_EQ(exit_key, 0);

  Restart();
  exit_key = key::kEnter;
  EXPECT_FALSE(Check("NOWHERE\\", exit_key));
  EXPECT_EQ(TextAt(kNodeQuestionRow, 30, 24), "FOLDER CANNOT BE REACHED");
}

TEST_F(FolderCheck, CursorIsHiddenOnlyAroundTheEditorOfAPresentTable) {
  WriteFileBytes(dir_ / "DOORINFO.DAT", DefaultNodeTableBytes());
  auto hidden = [this] { return (Screen().cursor_start & platform::kCursorHidden) != 0; };

  KeyCode exit_key = key::kEnter;
  EXPECT_FALSE(Check("", exit_key));  // inside the editor
  EXPECT_TRUE(hidden());

  Restart();
  Keys({key::kEscape});
  exit_key = key::kEnter;
  EXPECT_TRUE(Check("", exit_key));
  EXPECT_FALSE(hidden());

  // After creating a new table the editor runs with the cursor as it was.
  Restart();
  fs::remove(dir_ / "DOORINFO.DAT");
  Keys({'Y'});
  exit_key = key::kEnter;
  EXPECT_FALSE(Check("", exit_key));
  EXPECT_EQ(TextAt(kNodeHelpMarkRow, 5, 6), "HELP69");
  EXPECT_FALSE(hidden());
}

}  // namespace

// bh_setup in the terminal sessions sysops really have: stopped from outside and continued
// by a shell with job control, started in a window smaller than 80x25, and started with
// texts from outside (TERM, a folder from BRIMVALE.CFG) that hold control bytes.
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/pty_terminal.h"
#include "testing/support.h"

namespace {

using namespace test_support;
using setup_testing::CursorShape;
using setup_testing::PtyTerminal;

const std::string kBhSetup = std::string(BRIMVALE_BINARY_DIR) + "/bh_setup";
const std::string kNotice = " Configuration File Not Found, Editing New File ";
const std::string kSetupKeys = "Esc leave setup";
const std::string kNodeKeys = "Esc back to the settings";

// A sysop's shell with job control: bh_setup is its foreground job; whenever that job stops
// or ends, the shell says STATUS=<n> and reads commands from the terminal, one a line
// ("fg" brings the job back, as typed at a prompt).
const std::string kJobShell =
    "set -m; \"$0\" 2>stderr; echo \"STATUS=$?\"; while read -r cmd; do eval \"$cmd\"; echo \"STATUS=$?\"; done";

void CopyLibrary(const fs::path& folder) {
  fs::copy_file(fs::path(BRIMVALE_BINARY_DIR) / "BRIMVALE.SLB", folder / "BRIMVALE.SLB");
}

// A configuration with every setting empty except those given.
void WriteConfig(const fs::path& folder, int setting, const std::string& value) {
  std::string text;
  for (int s = 1; s <= 14; ++s) text += (s == setting ? value : std::string()) + "\r\n";
  WriteFileBytes(folder / "BRIMVALE.CFG", text);
}

std::string DefaultNodeTable() {
  std::string table;
  for (int n = 1; n <= 250; ++n) table += "0000" "0 " + std::string(40, ' ');
  return table;
}

// The program the shell runs: its only child.
pid_t ChildOf(pid_t parent) {
  const std::string p = std::to_string(parent);
  std::ifstream in("/proc/" + p + "/task/" + p + "/children");
  pid_t child = 0;
  in >> child;
  return child;
}

bool Cooked(const PtyTerminal& t) {
  termios modes{};
  return t.Modes(modes) && (modes.c_lflag & ICANON) && (modes.c_lflag & ECHO) && (modes.c_lflag & ISIG);
}

bool Raw(const PtyTerminal& t) {
  termios modes{};
  return t.Modes(modes) && !(modes.c_lflag & (ICANON | ECHO | ISIG));
}

class Session : public ::testing::Test {
 protected:
  void SetUp() override { CopyLibrary(dir_.path()); }

  void StartInShell(int rows = 25, int cols = 80, const std::string& term = "xterm-256color") {
    std::string error;
    ASSERT_TRUE(t_.Start({.argv = {"/bin/bash", "-c", kJobShell, kBhSetup},
                          .term = term,
                          .cwd = dir_.path().string(),
                          .rows = rows,
                          .cols = cols,
                          .env = {}},
                         error))
        << error;
  }
  bool CursorAt(int row, int col, int timeout_ms = 5000) {
    return t_.WaitFor([&] { return t_.Cursor().row == row && t_.Cursor().col == col; }, timeout_ms);
  }
  // Lets the program settle into its wait for a key first: WaitKey drops keys typed before
  // its picture went out.
  void KeyForWaitKey(std::string_view key) {
    t_.WaitQuiet(150);
    t_.SendKey(key);
  }
  // A command line for the job shell (the terminal is cooked then, so Enter sends CR and
  // the line discipline turns it into LF).
  void Command(const std::string& line) { t_.SendBytes(line + "\r"); }
  // Escape, then N at the exit question: ends without saving; the shell reports the status.
  void LeaveWithN() {
    KeyForWaitKey("Escape");
    ASSERT_TRUE(t_.WaitForText(18, 5, "Leave setup?")) << t_.ScreenText();
    KeyForWaitKey("n");
  }

  TempFolder dir_{"session"};
  PtyTerminal t_;
};

// One state of the program to stop in: how to get there, what shows it, a key that works
// there afterwards and what shows that it did.
struct StopState {
  const char* name;
  void (*prepare)(const fs::path& folder);
  void (*reach)(Session& s, PtyTerminal& t);
  int row, col;
  std::string text;     // shown at (row, col) in that state
  const char* key;      // works after the resume
  int key_row, key_col; // where the cursor goes then ...
  std::string key_text; // ... or what shows (empty: only the cursor)
};

void PrintTo(const StopState& s, std::ostream* os) { *os << s.name; }

void NoPreparation(const fs::path&) {}
void EmptyConfig(const fs::path& folder) { WriteConfig(folder, 1, ""); }
void ConfigAndNodeTable(const fs::path& folder) {
  WriteConfig(folder, 1, "");
  WriteFileBytes(folder / "DOORINFO.DAT", DefaultNodeTable());
}

class SessionStop : public Session, public testing::WithParamInterface<StopState> {
 public:
  bool Down(int row) {
    t_.SendKey("Down");
    return CursorAt(row, 28);
  }
  bool Enter(int row) {
    t_.SendKey("Enter");
    return CursorAt(row, 28);
  }
  PtyTerminal& Terminal() { return t_; }
  void ToSetting(int row) {
    ASSERT_TRUE(CursorAt(2, 28, 8000)) << t_.ScreenText();
    for (int r = 3; r <= row; ++r) ASSERT_TRUE(Down(r)) << r << "\n" << t_.ScreenText();
  }
  void Key(std::string_view key) { KeyForWaitKey(key); }
};

void ReachEditing(Session& s, PtyTerminal&) { static_cast<SessionStop&>(s).ToSetting(4); }
void ReachNotice(Session&, PtyTerminal& t) { ASSERT_TRUE(t.WaitForText(20, 16, kNotice)) << t.ScreenText(); }
void ReachQuestion(Session& s, PtyTerminal& t) {
  static_cast<SessionStop&>(s).ToSetting(2);
  static_cast<SessionStop&>(s).Key("Escape");
  ASSERT_TRUE(t.WaitForText(18, 5, "Leave setup?")) << t.ScreenText();
}
void ReachNodeTable(Session& s, PtyTerminal& t) {
  static_cast<SessionStop&>(s).ToSetting(12);
  static_cast<SessionStop&>(s).Key("Enter");
  ASSERT_TRUE(t.WaitForText(6, 10, "  001 │ 0000 │  0  │")) << t.ScreenText();
  ASSERT_NE(t.RowText(24).find(kNodeKeys), std::string::npos) << t.ScreenText();
}
void ReachDropFileNote(Session& s, PtyTerminal& t) {
  static_cast<SessionStop&>(s).ToSetting(7);
  t.SendBytes("4");  // DORINFO1.DEF
  ASSERT_TRUE(t.WaitForText(7, 28, "4")) << t.ScreenText();
  t.SendKey("Enter");
  ASSERT_TRUE(t.WaitForScreenText("DORINFO files")) << t.ScreenText();
}

const StopState kStopStates[] = {
    {"EditingASetting", EmptyConfig, ReachEditing, 4, 2, " 3 Local status line", "Down", 5, 28, ""},
    {"NewConfigurationNotice", NoPreparation, ReachNotice, 20, 16, kNotice, "Down", 3, 28, ""},
    {"ExitQuestion", EmptyConfig, ReachQuestion, 18, 5, "Leave setup?", "Escape", 2, 28, "1  Board name"},
    {"NodeTable", ConfigAndNodeTable, ReachNodeTable, 6, 10, "  001 │ 0000 │  0  │", "Down", 0, 0, ""},
    {"DropFileNote", EmptyConfig, ReachDropFileNote, 7, 54, "DORINFO files", "x", 8, 28, ""},
};

// kill -TSTP from outside: the terminal is given back as on leaving (picture kept, cooked
// modes, cursor shown in its usual shape, auto-wrap on) and the program stops; the shell's
// fg continues it: raw modes again, the whole picture redrawn, and it goes on where it was.
TEST_P(SessionStop, StopFromOutsideAndFgComeBackWhereItWas) {
  const StopState& state = GetParam();
  state.prepare(dir_.path());
  StartInShell();
  state.reach(*this, t_);
  if (HasFatalFailure()) return;
  const pid_t program = ChildOf(t_.Pid());
  ASSERT_GT(program, 0);
  const std::size_t before_stop = t_.Output().size();

  kill(program, SIGTSTP);
  ASSERT_TRUE(t_.WaitForScreenText("STATUS=148")) << t_.ScreenText();  // 128 + SIGTSTP
  EXPECT_TRUE(Cooked(t_));
  EXPECT_TRUE(t_.WaitForScreenText(state.text)) << "picture kept\n" << t_.ScreenText();
  EXPECT_TRUE(t_.Cursor().visible);
  EXPECT_EQ(t_.Cursor().shape, CursorShape::kBlock);
  EXPECT_NE(t_.Output().find("\x1b[?7h", before_stop), std::string::npos) << "auto-wrap back on";
  // The notice must not run out while the program is stopped.
  if (std::string(state.name) == "NewConfigurationNotice") t_.WaitFor([] { return false; }, 3300);

  Command("fg");
  ASSERT_TRUE(t_.WaitForText(state.row, state.col, state.text)) << t_.ScreenText();
  ASSERT_TRUE(t_.WaitFor([&] { return t_.ScreenText().find("STATUS=") == std::string::npos; }))
      << "the whole picture is drawn again\n" << t_.ScreenText();
  EXPECT_EQ(t_.Text(1, 28, 14), "Brimvale Hoard");
  EXPECT_TRUE(Raw(t_));

  if (std::string(state.name) == "NewConfigurationNotice") {
    // Stopped right after it came up, the notice still has most of its three seconds.
    EXPECT_FALSE(t_.WaitFor([&] { return t_.Text(20, 16, 48) != kNotice; }, 1500)) << "the notice ran out unseen";
    ASSERT_TRUE(CursorAt(2, 28, 8000)) << t_.ScreenText();
  }
  KeyForWaitKey(state.key);
  if (!state.key_text.empty()) {
    ASSERT_TRUE(t_.WaitForScreenText(state.key_text)) << t_.ScreenText();
  }
  if (state.key_row != 0) {
    ASSERT_TRUE(CursorAt(state.key_row, state.key_col)) << t_.ScreenText();
  }
  if (std::string(state.name) == "NodeTable") {
    // Down moved the highlight bar to node 2; the keys of the node table are on row 24.
    ASSERT_TRUE(t_.WaitFor([&] { return t_.Cell(7, 12).bg == 1 && t_.Cell(6, 12).bg != 1; })) << t_.ScreenText();
    EXPECT_NE(t_.RowText(24).find(kNodeKeys), std::string::npos) << t_.ScreenText();
    // Escape closes the node table: its keys leave the bottom row, the setup keys come back.
    KeyForWaitKey("Escape");
    ASSERT_TRUE(CursorAt(12, 28)) << t_.ScreenText();
    EXPECT_NE(t_.RowText(24).find(kSetupKeys), std::string::npos) << t_.ScreenText();
  }
  LeaveWithN();
  ASSERT_TRUE(t_.WaitForScreenText("STATUS=0")) << t_.ScreenText();
  EXPECT_TRUE(Cooked(t_));
  EXPECT_EQ(ReadFileBytes(dir_.path() / "stderr"), "");
}

INSTANTIATE_TEST_SUITE_P(States, SessionStop, testing::ValuesIn(kStopStates),
                         [](const testing::TestParamInfo<StopState>& info) { return std::string(info.param.name); });

// kill -STOP cannot be caught: the terminal stays raw meanwhile, and the shell puts it back
// to its own modes (stty sane) before fg. On SIGCONT the program takes it again and redraws.
TEST_F(Session, StopAndContinueAfterTheShellChangedTheModes) {
  WriteConfig(dir_.path(), 1, "");
  StartInShell();
  ASSERT_TRUE(CursorAt(2, 28, 8000)) << t_.ScreenText();
  const pid_t program = ChildOf(t_.Pid());
  ASSERT_GT(program, 0);
  kill(program, SIGSTOP);
  // 128 + SIGSTOP. Auto-wrap is still off: the line may overwrite itself at the right edge.
  ASSERT_TRUE(t_.WaitFor([&] { return t_.Output().find("STATUS=147") != std::string::npos; })) << t_.ScreenText();
  t_.SendBytes("stty sane; fg\n");  // raw still: the line ends in LF as typed
  ASSERT_TRUE(t_.WaitFor([&] { return t_.ScreenText().find("STATUS=") == std::string::npos; }))
      << t_.ScreenText();
  EXPECT_EQ(t_.Text(1, 28, 14), "Brimvale Hoard");
  EXPECT_TRUE(CursorAt(2, 28));
  EXPECT_TRUE(Raw(t_));
  t_.SendKey("Down");
  ASSERT_TRUE(CursorAt(3, 28)) << t_.ScreenText();
  LeaveWithN();
  ASSERT_TRUE(t_.WaitForScreenText("STATUS=0")) << t_.ScreenText();
  EXPECT_TRUE(Cooked(t_));
}

// Without job control (no shell that could continue it) the stop is dropped by the system:
// the program gives the terminal back, takes it again at once and carries on.
TEST_F(Session, StopWithoutJobControlCarriesOn) {
  WriteConfig(dir_.path(), 1, "");
  std::string error;
  ASSERT_TRUE(t_.Start({.argv = {kBhSetup}, .term = "xterm-256color", .cwd = dir_.path().string(), .env = {}}, error))
      << error;
  ASSERT_TRUE(CursorAt(2, 28, 8000)) << t_.ScreenText();
  const std::size_t before_stop = t_.Output().size();
  t_.Signal(SIGTSTP);
  ASSERT_TRUE(t_.WaitFor([&] { return t_.Output().find("\x1b[?7l", before_stop) != std::string::npos; }))
      << "auto-wrap off again: the terminal was taken back";
  ASSERT_TRUE(CursorAt(2, 28)) << t_.ScreenText();
  EXPECT_TRUE(Raw(t_));
  t_.SendKey("Down");
  ASSERT_TRUE(CursorAt(3, 28)) << t_.ScreenText();
  LeaveWithN();
  const setup_testing::ExitResult r = t_.WaitExit();
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 0);
}

// An 80x23 window: the program asks an xterm-like terminal for 80x25 once, and shows how to
// leave. Keys other than Ctrl+C do nothing there (the picture they would answer is not
// shown), and the clock stands still: the notice of a new configuration is still to be
// read once the window is large enough. At the end the window gets its size back.
TEST_F(Session, SmallWindowThenEnlargedShowsTheNoticeAndGivesTheSizeBack) {
  StartInShell(23, 80);
  ASSERT_TRUE(t_.WaitForText(1, 1, "Terminal is 80x23;")) << t_.ScreenText();
  EXPECT_EQ(t_.RowText(2).substr(0, 34), "this program needs at least 80x24.");
  EXPECT_EQ(t_.RowText(3).substr(0, 35), "Enlarge the window, or press Ctrl+C");
  EXPECT_EQ(t_.RowText(4).substr(0, 38), "to leave (the settings are not saved).");
  EXPECT_NE(t_.Output().find("\x1b[8;25;80t"), std::string::npos) << "asks for 80x25";
  t_.SendKey("Escape");
  t_.WaitQuiet(100);  // apart, or Escape and n would make Alt+N
  t_.SendBytes("n");
  t_.WaitFor([] { return false; }, 3300);  // longer than the notice
  t_.Resize(25, 80);
  ASSERT_TRUE(t_.WaitForText(20, 16, kNotice)) << t_.ScreenText();
  ASSERT_TRUE(CursorAt(2, 28, 8000)) << t_.ScreenText();  // Escape and n were not taken
  EXPECT_EQ(t_.Text(18, 5, 13), "1  Board name");
  LeaveWithN();
  ASSERT_TRUE(t_.WaitForScreenText("STATUS=0")) << t_.ScreenText();
  EXPECT_NE(t_.Output().find("\x1b[8;23;80t"), std::string::npos) << "the old size given back";
  EXPECT_FALSE(fs::exists(dir_.path() / "BRIMVALE.CFG"));
}

// Ctrl+C at the size message ends the program as the interrupt key would: terminal given
// back, nothing written, and a window size that did not change is not touched. Only
// xterm-like types are asked to resize.
TEST_F(Session, SmallWindowLeftWithCtrlC) {
  struct Case {
    const char* term;
    bool asked;
  };
  for (const Case& c : {Case{"xterm-256color", true}, Case{"screen", false}, Case{"linux", false}}) {
    SCOPED_TRACE(c.term);
    TempFolder dir("session_small");
    CopyLibrary(dir.path());
    PtyTerminal t;
    std::string error;
    ASSERT_TRUE(t.Start({.argv = {"/bin/sh", "-c", "\"$0\"; echo \"EXIT=$?\"; sleep 30", kBhSetup},
                         .term = c.term,
                         .cwd = dir.path().string(),
                         .rows = 23,
                         .cols = 80,
                         .env = {}},
                        error))
        << error;
    ASSERT_TRUE(t.WaitForText(3, 1, "Enlarge the window, or press Ctrl+C")) << t.ScreenText();
    t.SendKey("Ctrl+c");
    ASSERT_TRUE(t.WaitForScreenText("EXIT=130")) << t.ScreenText();  // 128 + SIGINT
    EXPECT_TRUE(Cooked(t));
    EXPECT_TRUE(t.Cursor().visible);
    EXPECT_EQ(t.Output().find("\x1b[8;25;80t") != std::string::npos, c.asked);
    EXPECT_EQ(t.Output().find("\x1b[8;23;80t"), std::string::npos);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << "nothing written";
  }
}

// Texts from outside reach standard error only with their control bytes escaped: a TERM
// value, and a folder from line 11 of BRIMVALE.CFG in the line of a stop.
TEST_F(Session, StandardErrorCarriesNoControlBytes) {
  for (const HostileText& h : HostileTexts()) {
    SCOPED_TRACE(h.what);
    {
      PtyTerminal t;
      std::string error;
      ASSERT_TRUE(t.Start({.argv = {"/bin/sh", "-c", "\"$0\" 2>stderr; echo \"EXIT=$?\"; sleep 30", kBhSetup},
                           .term = "x" + h.text,
                           .cwd = dir_.path().string(),
                           .env = {}},
                          error));
      ASSERT_TRUE(t.WaitForScreenText("EXIT=1")) << t.ScreenText();
      const std::string err = ReadFileBytes(dir_.path() / "stderr").value_or("");
      EXPECT_EQ(FirstControlByte(err), "") << err;
      EXPECT_EQ(err.rfind("bh_setup: unknown terminal type 'x", 0), 0u) << err;
      EXPECT_NE(err.find("install the package ncurses-term, or run with TERM=xterm-256color\n"), std::string::npos)
          << err;
    }
    if (h.text.find('\r') != std::string::npos || h.text.find('\n') != std::string::npos) continue;
    // The node table's folder holds a folder named DOORINFO.DAT: there is no table to open,
    // and the new one cannot be written over a folder, which ends the program with a line
    // naming the folder.
    TempFolder game("session_folder");
    CopyLibrary(game.path());
    const std::string folder = "N" + h.text;
    fs::create_directories(game.path() / folder / "DOORINFO.DAT");
    WriteConfig(game.path(), 11, folder + "\\");
    PtyTerminal t;
    std::string error;
    ASSERT_TRUE(t.Start({.argv = {"/bin/sh", "-c", "\"$0\" 2>stderr; echo \"EXIT=$?\"; sleep 30", kBhSetup},
                         .term = "xterm-256color",
                         .cwd = game.path().string(),
                         .env = {}},
                        error));
    ASSERT_TRUE(t.WaitFor([&] { return t.Cursor().row == 2 && t.Cursor().col == 28; })) << t.ScreenText();
    for (int row = 3; row <= 12; ++row) {
      t.SendKey("Down");
      ASSERT_TRUE(t.WaitFor([&] { return t.Cursor().row == row; })) << t.ScreenText();
    }
    t.SendKey("Enter");
    ASSERT_TRUE(t.WaitForScreenText("There is no DOORINFO.DAT yet in")) << t.ScreenText();
    t.SendBytes("y");
    ASSERT_TRUE(t.WaitForScreenText("EXIT=0")) << t.ScreenText();
    const std::string err = ReadFileBytes(game.path() / "stderr").value_or("");
    EXPECT_EQ(FirstControlByte(err), "") << err;
    EXPECT_EQ(err.rfind("bh_setup: node table not created: N", 0), 0u) << err;
  }
}

}  // namespace

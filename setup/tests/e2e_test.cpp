// bh_setup end to end in a terminal emulator on a pseudo-terminal, started in a fresh
// folder with the game's screen library. One key at a time, each followed by a wait for
// its visible effect: the program throws away keys typed ahead of its questions.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "testing/pty_terminal.h"
#include "testing/support.h"

namespace {

using namespace test_support;
using setup_testing::PtyTerminal;

const std::string kBhSetup = std::string(BRIMVALE_BINARY_DIR) + "/bh_setup";
const std::string kNotice = " Configuration File Not Found, Editing New File ";
const std::string kQuestion = "Leave setup?";  // screen 75, row 18 column 5

// A fresh game folder: the screen library and nothing else.
void CopyLibrary(const fs::path& folder) {
  fs::copy_file(std::string(BRIMVALE_BINARY_DIR) + "/BRIMVALE.SLB", folder / "BRIMVALE.SLB");
}

bool Start(PtyTerminal& t, const std::vector<std::string>& argv, const fs::path& cwd) {
  std::string error;
  const bool ok = t.Start({.argv = argv, .term = "xterm-256color", .cwd = cwd.string(), .env = {}}, error);
  EXPECT_TRUE(ok) << error;
  return ok;
}

// Presses `key` and waits until the field of setting `s` has the cursor.
bool KeyToSetting(PtyTerminal& t, const char* key, int s) {
  const int row = s <= 11 ? s + 1 : s + 2;
  t.SendKey(key);
  return t.WaitFor([&] { return t.Cursor().row == row && t.Cursor().col == 28; });
}

// From the start: setting 5, type 3, Enter; then Escape for the exit question.
void PickPcBoardAndAsk(PtyTerminal& t) {
  for (int s = 2; s <= 5; ++s) ASSERT_TRUE(KeyToSetting(t, "Down", s)) << t.ScreenText();
  t.SendBytes("3");
  ASSERT_TRUE(t.WaitForText(6, 28, "3")) << t.ScreenText();
  ASSERT_TRUE(KeyToSetting(t, "Enter", 6)) << t.ScreenText();
  EXPECT_EQ(t.Text(6, 28, 20), "PCBoard             ");
  EXPECT_EQ(t.Text(7, 28, 12), "DOOR.SYS    ");
  t.SendKey("Escape");
  ASSERT_TRUE(t.WaitForText(18, 5, kQuestion)) << t.ScreenText();
}

TEST(EndToEnd, FreshFolderPickAndSave) {
  CurrentTempFolder dir;
  CopyLibrary(dir.path());
  PtyTerminal t;
  ASSERT_TRUE(Start(t, {kBhSetup}, dir.path()));
  ASSERT_TRUE(t.WaitForText(20, 16, kNotice)) << t.ScreenText();
  EXPECT_EQ(t.Cell(20, 20).bg, 1);  // red
  // The notice goes after about three seconds (setting 1's help is drawn over its place)
  // and editing starts in setting 1.
  ASSERT_TRUE(t.WaitFor([&] { return t.Text(20, 16, 48) != kNotice && t.Cursor().row == 2; })) << t.ScreenText();
  EXPECT_EQ(t.Cursor().col, 28);
  PickPcBoardAndAsk(t);
  t.SendBytes("Y");
  ASSERT_TRUE(t.WaitForText(21, 27, "Configuration file written.")) << t.ScreenText();
  const setup_testing::ExitResult r = t.WaitExit();
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(ReadFileBytes(dir.path() / "BRIMVALE.CFG"),
            CrLfLines({"", "", "", "NOLOG", "PCBoard", "DOOR.SYS", "", "", "", "PCBNODE", "", "", "", ""}));
}

TEST(EndToEnd, NoWritesNothing) {
  CurrentTempFolder dir;
  CopyLibrary(dir.path());
  PtyTerminal t;
  ASSERT_TRUE(Start(t, {kBhSetup}, dir.path()));
  ASSERT_TRUE(t.WaitFor([&] { return t.Cursor().row == 2 && t.Cursor().col == 28; }, 8000))
      << t.ScreenText();
  PickPcBoardAndAsk(t);
  t.SendBytes("N");
  const setup_testing::ExitResult r = t.WaitExit();
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 0);
  EXPECT_FALSE(fs::exists(dir.path() / "BRIMVALE.CFG"));
}

// A full disk, as root too: a small tmpfs filled up in a private mount space.
TEST(EndToEnd, FailingSaveKeepsTheOldFileAndSaysWhy) {
  if (geteuid() != 0 || std::system("unshare -m true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "needs root and unshare -m";
  CurrentTempFolder dir;
  fs::create_directory("game");
  CopyLibrary(dir.path());
  const std::string old = CrLfLines({"Old Board Name", "", "", "LOG"});
  WriteFileBytes("BRIMVALE.CFG", old);
  const std::string script =
      "D=\"$PWD/game\"; O=\"$PWD\"; mount -t tmpfs -o size=64k tmpfs \"$D\" && "
      "cp \"$O/BRIMVALE.CFG\" \"$O/BRIMVALE.SLB\" \"$D/\" && "
      "{ dd if=/dev/zero of=\"$D/FILL\" bs=1k count=256 2>/dev/null; cd \"$D\" && " +
      kBhSetup + " 2>\"$O/stderr\"; echo $? >\"$O/status\"; cp \"$D/BRIMVALE.CFG\" \"$O/after\"; }";
  PtyTerminal t;
  ASSERT_TRUE(Start(t, {"/usr/bin/env", "unshare", "-m", "--propagation", "private", "sh", "-c", script}, dir.path()));
  ASSERT_TRUE(t.WaitForText(2, 28, "Old Board Name")) << t.ScreenText();
  ASSERT_TRUE(t.WaitFor([&] { return t.Cursor().row == 2; })) << t.ScreenText();
  t.SendKey("Escape");
  ASSERT_TRUE(t.WaitForText(18, 5, kQuestion)) << t.ScreenText();
  t.SendBytes("Y");
  const setup_testing::ExitResult r = t.WaitExit();
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(ReadFileBytes("status"), "0\n");
  EXPECT_EQ(ReadFileBytes("after"), old);
  EXPECT_EQ(t.Output().find("Configuration file written."), std::string::npos);
  const std::string err = ReadFileBytes("stderr").value_or("");
  EXPECT_EQ(err, "bh_setup: configuration not saved: BRIMVALE.CFG: No space left on device\n");
}

}  // namespace

// Two sysops start bh_setup in one game folder: the second is told who holds it, may only
// look, and its Y saves nothing; the first saves. The file holds the first one's change.
TEST(EndToEnd, TwoSysopsInOneFolder) {
  CurrentTempFolder dir;
  CopyLibrary(dir.path());
  WriteFileBytes(dir.path() / "BRIMVALE.CFG", CrLfLines({"Board", "Sysop", "Y", "LOG"}));
  PtyTerminal first, second;
  ASSERT_TRUE(Start(first, {kBhSetup}, dir.path()));
  ASSERT_TRUE(first.WaitFor([&] { return first.Cursor().row == 2 && first.Cursor().col == 28; }, 8000))
      << first.ScreenText();
  ASSERT_TRUE(Start(second, {kBhSetup}, dir.path()));
  ASSERT_TRUE(second.WaitForScreenText("This game is being set up by")) << second.ScreenText();
  EXPECT_NE(second.RowText(21).find("(process " + std::to_string(first.Pid()) + ")"), std::string::npos)
      << second.ScreenText();
  EXPECT_NE(second.RowText(24).find("look without saving"), std::string::npos) << second.ScreenText();
  second.SendBytes("L");
  ASSERT_TRUE(second.WaitFor([&] { return second.Cursor().row == 2 && second.Cursor().col == 28; }))
      << second.ScreenText();
  // The second changes setting 9 and answers Y: nothing is saved, and it is told.
  for (int s = 2; s <= 9; ++s) ASSERT_TRUE(KeyToSetting(second, "Down", s)) << second.ScreenText();
  second.SendBytes("Theirs");
  ASSERT_TRUE(second.WaitForText(10, 28, "Theirs")) << second.ScreenText();
  second.SendKey("Escape");
  ASSERT_TRUE(second.WaitForText(18, 5, kQuestion)) << second.ScreenText();
  EXPECT_NE(second.RowText(24).find("save and leave"), std::string::npos) << second.ScreenText();
  second.SendBytes("Y");
  ASSERT_TRUE(second.WaitForScreenText("Nothing is saved")) << second.ScreenText();
  // The first changes setting 1 and saves.
  first.SendBytes("Mine ");
  ASSERT_TRUE(first.WaitForText(2, 28, "Mine ")) << first.ScreenText();
  first.SendKey("Escape");
  ASSERT_TRUE(first.WaitForText(18, 5, kQuestion)) << first.ScreenText();
  first.SendBytes("Y");
  ASSERT_TRUE(first.WaitForText(21, 27, "Configuration file written.")) << first.ScreenText();
  EXPECT_EQ(first.WaitExit().code, 0);
  // The second leaves with N.
  second.SendKey("Escape");
  ASSERT_TRUE(second.WaitForText(18, 5, kQuestion)) << second.ScreenText();
  second.SendBytes("N");
  EXPECT_EQ(second.WaitExit().code, 0);
  EXPECT_EQ(ReadFileBytes(dir.path() / "BRIMVALE.CFG"),
            CrLfLines({"Mine", "Sysop", "Y", "LOG", "", "", "", "", "", "", "", "", "", ""}));  // typed over "Board"
  EXPECT_FALSE(fs::exists(dir.path() / ".bh_setup.lock"));
}

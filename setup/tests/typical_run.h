// The sysop's typical first run of the setup program, end to end in a terminal emulator: a
// board type by number, a new node table created from setting 11, node 1's folder, save.
// The same steps for bh_setup and for bh_setup.exe under wine.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/pty_terminal.h"
#include "testing/support.h"

namespace typical_run {

using namespace test_support;

class TypicalRunSteps : public ::testing::Test {
 protected:
  // The text of rows top to bottom, columns left to right, one line a row.
  std::string Region(int top, int left, int bottom, int right) const {
    std::string s;
    for (int r = top; r <= bottom; ++r) s += t_.Text(r, left, right - left + 1) + "\n";
    return s;
  }
  bool CursorAt(int row, int col, int timeout_ms = 5000) {
    return t_.WaitFor([&] { return t_.Cursor().row == row && t_.Cursor().col == col; }, timeout_ms);
  }
  // A key for WaitKey. WaitKey shows the picture and only then throws away keys typed ahead,
  // so a key sent the moment the picture shows can be thrown away: let the program settle
  // into its wait first.
  void SendToWaitKey(std::string_view key) {
    t_.WaitQuiet(150);
    t_.SendKey(key);
  }
  // Sends one key for WaitKey and waits until the region shows something else.
  bool KeyChanges(std::string_view key, int top, int left, int bottom, int right) {
    const std::string before = Region(top, left, bottom, right);
    SendToWaitKey(key);
    return t_.WaitFor([&] { return Region(top, left, bottom, right) != before; });
  }

  // Starts `argv` (bh_setup, or bh_setup.exe under wine) in the game folder, which holds the
  // screen library, and goes through the steps; the first picture may take
  // `first_picture_ms` to come (a first start of wine takes seconds). The terminal has
  // `rows` rows: 24 (a tmux pane under its status line) shows the same, row 25 being blank.
  void RunSteps(const std::vector<std::string>& argv, int first_picture_ms, int rows = 25) {
    std::string error;
    ASSERT_TRUE(t_.Start({.argv = argv, .term = "xterm-256color", .cwd = dir_.path().string(), .rows = rows, .env = {}},
                         error))
        << error;
    // No configuration yet: the notice, then setting 1 is edited.
    ASSERT_TRUE(t_.WaitForText(20, 16, " Configuration File Not Found, Editing New File ", first_picture_ms))
        << t_.ScreenText();
    ASSERT_TRUE(CursorAt(2, 28, 8000)) << t_.ScreenText();
    EXPECT_NE(t_.Text(20, 16, 48), " Configuration File Not Found, Editing New File ");

    // Down to setting 5, the board software.
    for (int row = 3; row <= 6; ++row) {
      t_.SendKey("Down");
      ASSERT_TRUE(CursorAt(row, 28)) << row << "\n" << t_.ScreenText();
    }
    t_.SendBytes("3");
    ASSERT_TRUE(CursorAt(6, 29)) << t_.ScreenText();
    t_.SendKey("Enter");
    ASSERT_TRUE(CursorAt(7, 28)) << t_.ScreenText();
    EXPECT_EQ(t_.Text(6, 28, 20), "PCBoard             ");
    EXPECT_EQ(t_.Text(7, 28, 12), "DOOR.SYS    ");

    // On through settings 6 to 10 to setting 11, the node table folder.
    for (int row = 8; row <= 12; ++row) {
      t_.SendKey("Enter");
      ASSERT_TRUE(CursorAt(row, 28)) << row << "\n" << t_.ScreenText();
    }
    EXPECT_EQ(t_.Text(11, 28, 20), "PCBNODE             ");

    // Enter with the empty folder: no DOORINFO.DAT here, so the creation question comes up
    // in the node table window.
    const std::string setup_window = Region(13, 28, 17, 65);
    ASSERT_TRUE(KeyChanges("Enter", 13, 28, 17, 65)) << t_.ScreenText();
    EXPECT_FALSE(fs::exists(dir_ / "DOORINFO.DAT"));

    // Y: the table is written and the editor opens on it, node 1 highlighted.
    SendToWaitKey("Y");
    ASSERT_TRUE(t_.WaitForText(6, 10, "  001 │ 03F8 │  4  │ ")) << t_.ScreenText();
    EXPECT_EQ(ReadFileBytes(dir_ / "DOORINFO.DAT").value_or("").size(), 250u * 46u);
    for (int n = 2; n <= 10; ++n) {
      char number[8];
      std::snprintf(number, sizeof number, "%03d", n);
      EXPECT_EQ(t_.Text(5 + n, 10, 8), "  " + std::string(number) + " │ ") << t_.ScreenText();
    }
    const setup_testing::CellInfo bar = t_.Cell(6, 40);
    EXPECT_NE(bar.bg, t_.Cell(7, 40).bg);  // the highlight bar

    // Node 1: through the port and interrupt columns to the folder, offered as PCBoard's.
    SendToWaitKey("Enter");
    ASSERT_TRUE(CursorAt(6, 18)) << t_.ScreenText();
    t_.SendKey("Enter");
    ASSERT_TRUE(CursorAt(6, 26)) << t_.ScreenText();
    t_.SendKey("Enter");
    ASSERT_TRUE(CursorAt(6, 31)) << t_.ScreenText();
    EXPECT_EQ(t_.Text(6, 31, 40), "C:\\PCB\\NODE1\\" + std::string(27, ' '));
    // Escape stores it and goes back to browsing: the whole line is highlighted again.
    t_.SendKey("Escape");
    ASSERT_TRUE(t_.WaitFor([&] { return t_.Cell(6, 31).bg == bar.bg && t_.Cell(6, 31).fg == bar.fg; }))
        << t_.ScreenText();
    EXPECT_EQ(t_.Text(6, 10, 62), "  001 │ 03F8 │  4  │ C:\\PCB\\NODE1\\" + std::string(28, ' '));

    // Escape leaves the editor: the setup screen is back and setting 11 is edited again.
    SendToWaitKey("Escape");
    ASSERT_TRUE(t_.WaitFor([&] { return Region(13, 28, 17, 65) == setup_window; })) << t_.ScreenText();
    ASSERT_TRUE(CursorAt(12, 28)) << t_.ScreenText();
    EXPECT_EQ(t_.Text(6, 28, 7), "PCBoard");

    // Escape: the table is there, so straight on to the exit question; Y saves.
    ASSERT_TRUE(KeyChanges("Escape", 18, 4, 22, 77)) << t_.ScreenText();
    SendToWaitKey("Y");
    ASSERT_TRUE(t_.WaitForText(21, 27, "Configuration file written.")) << t_.ScreenText();
    const setup_testing::ExitResult end = t_.WaitExit(8000);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.code, 0);

    EXPECT_EQ(ReadFileBytes(dir_ / "BRIMVALE.CFG"),
              "\r\n\r\n\r\nNOLOG\r\nPCBoard\r\nDOOR.SYS\r\n\r\n\r\n\r\nPCBNODE\r\n\r\n\r\n\r\n\r\n");
    std::string table;
    for (int n = 1; n <= 250; ++n) {
      const char* port = n == 1 ? "03F8" : n == 2 ? "02F8" : n == 3 ? "03E8" : n == 4 ? "02E8" : "0000";
      const char* irq = n == 1 || n == 3 ? "4 " : n == 2 || n == 4 ? "3 " : "0 ";
      const std::string folder = n == 1 ? "C:\\PCB\\NODE1\\" : "";
      table += std::string(port) + irq + folder + std::string(40 - folder.size(), ' ');
    }
    EXPECT_EQ(ReadFileBytes(dir_ / "DOORINFO.DAT"), table);
  }

  TempFolder dir_{"typical_run"};
  setup_testing::PtyTerminal t_;
};

}  // namespace typical_run

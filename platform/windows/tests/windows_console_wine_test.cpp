// The Windows console back end as wine runs it in a pseudo-terminal: the bytes a terminal
// sends for each key reach the program as the PC's key codes (wine turns them into console
// key events, KeyFromEvent into KeyCodes), and Ctrl+C, which wine delivers as a console
// control event, ends the program with the console given back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/pty_terminal.h"
#include "testing/support.h"
#include "testing/windows_programs.h"

namespace {

class WineConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    command_ = test_support::WineCommand(test_support::WindowsBuild() / "tests" / "key_probe.exe", why);
    if (command_.empty()) GTEST_SKIP() << why;
    std::string error;
    ASSERT_TRUE(t_.Start({.argv = command_, .term = "xterm-256color", .cwd = dir_.path().string(), .env = {}}, error))
        << error;
    ASSERT_TRUE(t_.WaitForText(1, 1, "ready", 30000)) << t_.ScreenText();
    // wine sets the terminal to raw mode only after the program is running: a key sent at
    // once could still be echoed by the terminal.
    t_.WaitQuiet(300);
  }

  // Sends the bytes of one key and returns the code the program read, or a text saying
  // that nothing came.
  std::string Press(const std::string& bytes) {
    ++count_;
    t_.SendBytes(bytes);
    const std::string head = "key " + std::to_string(count_) + ": ";
    if (!t_.WaitForText(1, 1, head, 5000)) return "nothing";
    std::string code = t_.Text(1, static_cast<int>(head.size()) + 1, 8);
    return code.substr(0, code.find(' '));
  }

  std::vector<std::string> command_;
  test_support::TempFolder dir_{"wine_console"};
  setup_testing::PtyTerminal t_;
  int count_ = 0;
};

TEST_F(WineConsole, KeysArriveAsThePcKeyCodes) {
  struct Key {
    const char* name;
    std::string bytes;  // as xterm sends them
    int code;
  };
  const Key keys[] = {
      {"a", "a", 'a'},
      {"Shift+A", "A", 'A'},
      {"digit", "7", '7'},
      {"blank", " ", ' '},
      {"Enter", "\r", 13},
      {"Tab", "\t", 9},
      {"Backspace (DEL)", "\x7f", 8},
      {"Ctrl+A", "\x01", 1},
      {"Ctrl+B", "\x02", 2},
      // wine takes the line-feed byte for Ctrl+Enter: 10, the PC's code for Ctrl+J and
      // Ctrl+Enter (the terminal back end on Linux takes it as Enter, 13).
      {"Ctrl+J (LF)", "\n", 10},
      {"Escape", "\x1b", 27},
      {"Up", "\x1b[A", -72},
      {"Down", "\x1b[B", -80},
      {"Right", "\x1b[C", -77},
      {"Left", "\x1b[D", -75},
      {"Home (ESC [ H)", "\x1b[H", -71},
      {"End (ESC [ F)", "\x1b[F", -79},
      {"Ins", "\x1b[2~", -82},
      {"Del", "\x1b[3~", -83},
      {"PgUp", "\x1b[5~", -73},
      {"PgDn", "\x1b[6~", -81},
      {"F1", "\x1bOP", -59},
      {"F4", "\x1bOS", -62},
      {"F5", "\x1b[15~", -63},
      {"F10", "\x1b[21~", -68},
      {"F11", "\x1b[23~", -133},
      {"F12", "\x1b[24~", -134},
      {"Alt+C", "\x1b" "c", -46},
      {"Alt+R", "\x1b" "r", -19},
      {"Alt+1", "\x1b" "1", -120},
      {"Ctrl+Left", "\x1b[1;5D", -115},
      {"Ctrl+Home", "\x1b[1;5H", -119},
      {"Alt+Up", "\x1b[1;3A", -152},
      {"Shift+F1", "\x1b[1;2P", -84},
      {"Ctrl+F5", "\x1b[15;5~", -98},
      {"Alt+F4", "\x1b[1;3S", -107},
      {"e acute (UTF-8)", "\xc3\xa9", 0x82},
      {"one half (UTF-8)", "\xc2\xbd", 0xAB},
      {"NUL (Ctrl+Space)", std::string(1, '\0'), -3},
  };
  for (const Key& k : keys) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(Press(k.bytes), std::to_string(k.code)) << t_.ScreenText();
  }
  EXPECT_EQ(Press("q"), std::to_string('q'));
  setup_testing::ExitResult end = t_.WaitExit(10000);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0);
}

TEST_F(WineConsole, CtrlCEndsTheProgramWithTheConsoleGivenBack) {
  // On Windows, with processed input off, Ctrl+C is key 3. wine sends the console a
  // control event for it instead: the back end ends the program at its next wait.
  t_.SendBytes("\x03");
  setup_testing::ExitResult end = t_.WaitExit(10000);
  EXPECT_TRUE(end.exited) << t_.ScreenText();
  EXPECT_NE(end.code, 0);
  EXPECT_TRUE(t_.WaitForScreenText("ready")) << t_.ScreenText();  // the last picture stays
}

}  // namespace

// The terminal back end in a terminal emulator (libvterm) on a pseudo-terminal, driven
// through term_probe. Each key is sent only after the previous one has shown its effect.
#include <signal.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/console/keys.h"
#include "platform/terminal/terminal_render.h"
#include "testing/pty_terminal.h"

namespace platform {
namespace {

using setup_testing::CursorShape;
using setup_testing::PtyOptions;
using setup_testing::PtyTerminal;

const std::string kProbe = BRIMVALE_BINARY_DIR "/tests/term_probe";
const std::string kBoxRow = "│─┌┐└┘╔╗═║░▒▓█┼╬";
const std::string kControlRow = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂¢";

struct TermKind {
  const char* term;
  bool sixteen_colours;  // bright colours as such; otherwise bold for bright
  bool shapes;           // the emulator shows cursor shapes for this type
};

const TermKind kTerms[] = {
    {"xterm", false, true},  {"xterm-256color", true, true}, {"screen", false, false},
    {"tmux-256color", true, true}, {"linux", false, false},
};

void PrintTo(const TermKind& k, std::ostream* os) { *os << k.term; }

std::string TermName(const testing::TestParamInfo<TermKind>& info) {
  std::string s = info.param.term;
  for (char& c : s)
    if (c == '-') c = '_';
  return s;
}

class TerminalByType : public testing::TestWithParam<TermKind> {
 protected:
  void Open(const std::vector<std::string>& argv = {kProbe}, std::vector<std::string> env = {}) {
    std::string error;
    ASSERT_TRUE(t.Start(PtyOptions{.argv = argv, .term = GetParam().term, .cwd = {}, .env = env}, error)) << error;
    ASSERT_TRUE(t.WaitForText(23, 1, "READY")) << t.ScreenText();
    // The whole first picture: its last cell and the cursor come after READY.
    ASSERT_TRUE(t.WaitFor([&] { return t.Cell(25, 80).text == "Z" && t.Cursor().row == 23 && t.Cursor().col == 7; }))
        << t.ScreenText();
  }
  // Sends a key and waits until the probe has echoed it as key number `count`.
  void Key(const std::string& name, int expected_code) {
    ++count;
    ASSERT_TRUE(t.SendKey(name)) << name;
    std::string want = "KEY " + std::to_string(expected_code) + " #" + std::to_string(count);
    ASSERT_TRUE(t.WaitForText(21, 1, want + " ")) << name << "\n" << t.RowText(21);
  }
  void Bytes(const std::string& bytes, int expected_code) {
    ++count;
    t.SendBytes(bytes);
    std::string want = "KEY " + std::to_string(expected_code) + " #" + std::to_string(count);
    ASSERT_TRUE(t.WaitForText(21, 1, want + " ")) << t.RowText(21);
  }

  PtyTerminal t;
  int count = 0;
};

TEST_P(TerminalByType, AllColourPairsWithBlinkAndGlyphs) {
  Open();
  const char* hex = "0123456789ABCDEF";
  for (int fg = 0; fg < 16; ++fg)
    for (int bg = 0; bg < 8; ++bg)
      for (int blink = 0; blink < 2; ++blink) {
        setup_testing::CellInfo c = t.Cell(fg + 1, bg + 1 + blink * 10);
        SCOPED_TRACE(testing::Message() << "fg " << fg << " bg " << bg << " blink " << blink);
        EXPECT_EQ(c.text, std::string(1, hex[fg]));
        EXPECT_EQ(c.bg, AnsiColour(bg));
        if (GetParam().sixteen_colours) {
          EXPECT_EQ(c.fg, AnsiColour(fg));
          EXPECT_FALSE(c.bold);
        } else {
          EXPECT_EQ(c.fg, AnsiColour(fg & 7));
          EXPECT_EQ(c.bold, fg >= 8);
        }
        EXPECT_EQ(c.blink, blink == 1);
        EXPECT_FALSE(c.reverse);
      }
  EXPECT_EQ(t.Text(18, 1, 16), kBoxRow);
  EXPECT_EQ(t.Text(19, 1, 34), kControlRow);
  EXPECT_EQ(t.Cell(25, 80).text, "Z");  // the last cell, drawn without scrolling
  EXPECT_EQ(t.RowText(1).substr(0, 8), "00000000");
  EXPECT_FALSE(t.AltScreen());
  setup_testing::CursorInfo cur = t.Cursor();
  EXPECT_EQ(cur.row, 23);
  EXPECT_EQ(cur.col, 7);
  EXPECT_TRUE(cur.visible);
}

TEST_P(TerminalByType, CursorPositionVisibilityAndShape) {
  Open();
  // A frame may reach the emulator in more than one read: wait for the cursor state.
  auto shape_is = [&](CursorShape shape) { return t.WaitFor([&] { return t.Cursor().shape == shape; }); };
  if (GetParam().shapes) {
    EXPECT_TRUE(shape_is(CursorShape::kUnderline));
  }
  Bytes("i", 'i');
  if (GetParam().shapes) {
    EXPECT_TRUE(shape_is(CursorShape::kBlock));
  }
  Bytes("o", 'o');
  if (GetParam().shapes) {
    EXPECT_TRUE(shape_is(CursorShape::kUnderline));
  }
  Bytes("h", 'h');
  EXPECT_TRUE(t.WaitFor([&] { return !t.Cursor().visible; }));
  Bytes("m", 'm');
  Bytes("s", 's');
  EXPECT_TRUE(t.WaitFor([&] { return t.Cursor().visible && t.Cursor().row == 10 && t.Cursor().col == 40; }))
      << t.Cursor().row << "," << t.Cursor().col;
  Bytes("t", 't');
  EXPECT_TRUE(t.WaitForText(22, 1, "TICKS"));
}

TEST_P(TerminalByType, KeysAsTheEmulatorSendsThem) {
  Open();
  struct NamedKey {
    const char* name;
    int code;
  };
  const NamedKey keys[] = {
      {"Up", key::kUp},               {"Down", key::kDown},           {"Left", key::kLeft},
      {"Right", key::kRight},         {"Home", key::kHome},           {"End", key::kEnd},
      {"PgUp", key::kPgUp},           {"PgDn", key::kPgDn},           {"Ins", key::kIns},
      {"Del", key::kDel},             {"F1", key::kF1},               {"F2", key::kF2},
      {"F3", key::kF3},               {"F4", key::kF4},               {"F5", key::kF5},
      {"F6", key::kF6},               {"F7", key::kF7},               {"F8", key::kF8},
      {"F9", key::kF9},               {"F10", key::kF10},             {"F11", key::kF11},
      {"F12", key::kF12},             {"Enter", key::kEnter},         {"Tab", key::kTab},
      {"Backspace", key::kBackspace}, {"Escape", key::kEscape},       {"Alt+r", key::kAltR},
      {"Alt+c", key::kAltC},          {"Alt+1", key::kAlt1},          {"Ctrl+c", key::kCtrlC},
      {"Ctrl+a", key::kCtrlA},        {"é", 0x82},                    {"½", 0xAB},
      {"x", 'x'},
  };
  for (const NamedKey& k : keys) Key(k.name, k.code);
}

TEST_P(TerminalByType, RawVariantsAndJunk) {
  Open();
  struct RawKey {
    const char* bytes;
    int code;
  };
  const RawKey keys[] = {
      {"\x1b[1~", key::kHome},   {"\x1b[4~", key::kEnd},    {"\x1b[7~", key::kHome},   {"\x1b[8~", key::kEnd},
      {"\x1b[[A", key::kF1},     {"\x1b[[E", key::kF5},     {"\x1bOH", key::kHome},    {"\x1bOF", key::kEnd},
      {"\x1b[11~", key::kF1},    {"\x7f", key::kBackspace}, {"\n", key::kEnter},
  };
  for (const RawKey& k : keys) Bytes(k.bytes, k.code);
  // An unknown sequence is dropped whole and the key after it survives; € has no glyph.
  Bytes("\x1b[99~y", 'y');
  Bytes("\xE2\x82\xACz", 'z');
}

TEST_P(TerminalByType, NormalEndKeepsThePictureAndRestoresTheTerminal) {
  Open({"/bin/sh", "-c", "\"$0\"; echo \"EXIT=$?\"; stty -a | tr ' ' '\\n' | grep -x -e '-*icanon' -e '-*echo' "
                         "-e '-*isig' -e '-*opost' | tr '\\n' ' '; echo; sleep 30",
        kProbe});
  Bytes("i", 'i');
  t.SendBytes("q");
  ASSERT_TRUE(t.WaitForScreenText("EXIT=0")) << t.ScreenText();
  ASSERT_TRUE(t.WaitForScreenText("opost isig icanon echo")) << t.ScreenText();
  EXPECT_TRUE(t.WaitForScreenText("term_probe: done"));
  EXPECT_TRUE(t.WaitForScreenText(kBoxRow)) << "picture kept";
  EXPECT_FALSE(t.AltScreen());
  EXPECT_TRUE(t.Cursor().visible);
  if (GetParam().shapes) {
    EXPECT_EQ(t.Cursor().shape, CursorShape::kBlock) << "shape reset by Se";
  }
  // The prompt line starts below the picture, at the left.
  std::string out = t.Output();
  EXPECT_NE(out.find("\r\nterm_probe: done"), std::string::npos);
}

// A program that ends on a cleared screen leaves the prompt at the top, not at the bottom.
TEST_P(TerminalByType, EndOnAClearedScreenPutsThePromptAtTheTop) {
  Open({"/bin/sh", "-c", "\"$0\"; sleep 30", kProbe});
  t.SendBytes("c");
  ASSERT_TRUE(t.WaitForScreenText("term_probe: cleared")) << t.ScreenText();
  EXPECT_EQ(t.RowText(1).substr(0, 19), "term_probe: cleared") << t.ScreenText();
}

INSTANTIATE_TEST_SUITE_P(Types, TerminalByType, testing::ValuesIn(kTerms), TermName);

struct StopCase {
  const char* name;
  int signal_number;  // 0: the probe aborts by itself
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class TerminalStop : public testing::TestWithParam<StopCase> {};

TEST_P(TerminalStop, TerminalIsRestored) {
  PtyTerminal t;
  std::string error;
  ASSERT_TRUE(t.Start(PtyOptions{.argv = {"/bin/sh", "-c",
                                          "\"$0\"; echo \"EXIT=$?\"; stty -a | tr ' ' '\\n' | grep -x -e "
                                          "'-*icanon' -e '-*echo' -e '-*isig' -e '-*opost' | tr '\\n' ' '; "
                                          "echo; sleep 30",
                                          kProbe},
                                 .term = "xterm-256color",
                                 .cwd = {},
                                 .env = {}},
                      error))
      << error;
  ASSERT_TRUE(t.WaitForText(23, 1, "READY")) << t.ScreenText();
  t.SendBytes("i");  // block shape, to see it reset
  ASSERT_TRUE(t.WaitForText(21, 1, "KEY 105 #1"));
  std::string pid_text = t.Text(24, 5, 10);
  int pid = std::atoi(pid_text.c_str());
  ASSERT_GT(pid, 1) << pid_text;
  if (GetParam().signal_number != 0)
    kill(pid, GetParam().signal_number);
  else
    t.SendBytes("a");
  int expected = 128 + (GetParam().signal_number != 0 ? GetParam().signal_number : SIGABRT);
  ASSERT_TRUE(t.WaitForScreenText("EXIT=" + std::to_string(expected))) << t.ScreenText();
  ASSERT_TRUE(t.WaitForScreenText("opost isig icanon echo")) << t.ScreenText();
  EXPECT_TRUE(t.WaitForScreenText(kBoxRow)) << "picture kept";
  EXPECT_TRUE(t.Cursor().visible);
  if (GetParam().signal_number != 0) {
    EXPECT_EQ(t.Cursor().shape, CursorShape::kBlock);
    EXPECT_NE(t.Output().find("\x1b[?7h"), std::string::npos) << "auto-wrap back on";
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalStop,
                         testing::Values(StopCase{"SIGTERM", SIGTERM}, StopCase{"SIGHUP", SIGHUP},
                                         StopCase{"SIGINT", SIGINT}, StopCase{"abort", 0}),
                         [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// WaitKey drops what was typed before its picture went out, and keeps what is typed
// after: a key sent once the picture shows is never lost.
TEST(TerminalTypeAhead, DroppedBeforeThePictureKeptAfter) {
  PtyTerminal t;
  std::string error;
  ASSERT_TRUE(t.Start(PtyOptions{.argv = {kProbe}, .term = "xterm-256color", .cwd = {}, .env = {}}, error));
  ASSERT_TRUE(t.WaitForText(23, 1, "READY"));
  t.SendBytes("twj");  // j comes in while the probe waits for ticks: type-ahead for WaitKey
  ASSERT_TRUE(t.WaitForText(22, 10, "WAITKEY")) << t.ScreenText();
  t.SendBytes("k");
  ASSERT_TRUE(t.WaitForText(22, 20, "WAITED 107")) << t.ScreenText();
  t.SendBytes("x");
  ASSERT_TRUE(t.WaitForText(21, 1, "KEY 120 #3")) << t.RowText(21);
}

TEST(TerminalStart, NotATerminalOrUnknownTypeGivesAClearErrorAndDrawsNothing) {
  struct Case {
    std::string command;
    std::string term;
    std::string message;
  };
  const Case cases[] = {
      {"\"$0\" </dev/null", "xterm", "term_probe: standard input and output must be a terminal"},
      {"\"$0\" >/dev/null", "xterm", "term_probe: standard input and output must be a terminal"},
      {"\"$0\"", "no-such-terminal", "term_probe: unknown terminal type 'no-such-terminal'"},
      {"\"$0\"", "dumb", "term_probe: terminal type 'dumb' cannot place the cursor"},
  };
  for (const Case& c : cases) {
    PtyTerminal t;
    std::string error;
    ASSERT_TRUE(t.Start(PtyOptions{.argv = {"/bin/sh", "-c", c.command + "; echo \"EXIT=$?\"", kProbe},
                                   .term = c.term,
                                   .cwd = {},
                                   .env = {}},
                        error));
    ASSERT_TRUE(t.WaitForScreenText("EXIT=1")) << c.command << "\n" << t.ScreenText();
    EXPECT_EQ(t.RowText(1).substr(0, c.message.size()), c.message) << t.ScreenText();
    EXPECT_EQ(t.Output().find("\x1b["), std::string::npos) << "nothing drawn";
  }
}

TEST(TerminalResize, SmallTerminalGetsAMessageAndThePictureComesBack) {
  PtyTerminal t;
  std::string error;
  ASSERT_TRUE(t.Start(PtyOptions{.argv = {kProbe}, .term = "xterm-256color", .cwd = {}, .rows = 20, .cols = 70, .env = {}}, error)) << error;
  ASSERT_TRUE(t.WaitForText(1, 1, "Terminal is 70x20;")) << t.ScreenText();
  t.Resize(25, 80);
  ASSERT_TRUE(t.WaitForText(23, 1, "READY")) << t.ScreenText();
  EXPECT_EQ(t.Text(18, 1, 16), kBoxRow);
  t.Resize(23, 80);
  ASSERT_TRUE(t.WaitForText(1, 1, "Terminal is 80x23;")) << t.ScreenText();
  t.Resize(30, 100);
  ASSERT_TRUE(t.WaitForText(23, 1, "READY")) << t.ScreenText();
  EXPECT_EQ(t.Cell(4, 3).bg, AnsiColour(2));
  // The frame may reach the emulator in pieces: row 25 comes after row 23.
  EXPECT_TRUE(t.WaitFor([&] { return t.Cell(25, 80).text == "Z"; })) << t.ScreenText();
  t.SendBytes("x");
  ASSERT_TRUE(t.WaitForText(21, 1, "KEY 120 #1")) << t.ScreenText();
}

// 24 rows are enough: rows 1 to 24 of the picture while row 25 is blank and the cursor is
// not there, rows 2 to 25 while they are; the terminal never scrolls.
TEST(TerminalResize, TwentyFourRowsShowTheRowsInUse) {
  PtyTerminal t;
  std::string error;
  ASSERT_TRUE(t.Start(PtyOptions{.argv = {kProbe}, .term = "xterm-256color", .cwd = {}, .rows = 24, .cols = 80, .env = {}}, error)) << error;
  // The probe draws "Z" on row 25: the view starts at row 2.
  ASSERT_TRUE(t.WaitForText(22, 1, "READY")) << t.ScreenText();
  EXPECT_EQ(t.Text(17, 1, 16), kBoxRow);
  EXPECT_EQ(t.Cell(24, 80).text, "Z");
  EXPECT_EQ(t.Cursor().row, 22);  // row 23 of the picture
  // The cursor to row 10: the Z keeps the view where it is.
  t.SendBytes("m");
  ASSERT_TRUE(t.WaitFor([&] { return t.Cursor().row == 9 && t.Cursor().col == 40; })) << t.ScreenText();
  // A terminal of 24 rows is given back with the prompt below the picture's last row.
  t.SendBytes("q");
  EXPECT_TRUE(t.WaitExit().exited);
}

TEST(TerminalLocale, GlyphsStayUtf8WhenTheTerminalTakesIt) {
  PtyTerminal t;
  std::string error;
  ASSERT_TRUE(t.Start(PtyOptions{.argv = {kProbe}, .term = "xterm-256color", .cwd = {}, .rows = 25, .cols = 80, .env = {"LANG=C", "LC_ALL=C"}}, error)) << error;
  ASSERT_TRUE(t.WaitForText(23, 1, "READY")) << t.ScreenText();
  EXPECT_EQ(t.Text(18, 1, 16), kBoxRow);
  EXPECT_EQ(t.Text(19, 1, 34), kControlRow);
}

}  // namespace
}  // namespace platform

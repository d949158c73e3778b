// The terminal emulator of the end-to-end tests: what it shows must be what a terminal
// shows, however the program's output happens to be split between reads.
#include "testing/pty_terminal.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

TEST(WholeUtf8Length, HoldsBackOnlyAnUnfinishedLastCharacter) {
  struct Case {
    std::string_view bytes;
    std::size_t whole;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 3},
      {"\x1b[m", 3},
      {"a\xe2", 1},              // ─ (E2 94 80) cut after its lead byte
      {"a\xe2\x94", 1},          // and after its second byte
      {"a\xe2\x94\x80", 4},      // whole
      {"\xc3", 0},               // é (C3 A9) cut
      {"\xc3\xa9", 2},
      {"\xf0\x9f\x98", 0},       // a 4-byte character cut after three
      {"\xf0\x9f\x98\x80", 4},
      {"\x1b[18;1H\xe2\x94", 7},
      {"\x80\x80\x80\x80", 4},   // stray continuation bytes: nothing to wait for
      {"a\xff", 2},              // bytes that start no character: passed on
      {"a\xf8", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(setup_testing::WholeUtf8Length(c.bytes), c.whole);
  }
}

// A box-drawing character whose bytes come in two writes, read in between: one cell, and
// the rest of the row where it belongs (not two U+FFFD and everything one column on).
TEST(PtyTerminal, CharacterSplitBetweenReadsShowsWhole) {
  setup_testing::PtyTerminal t;
  std::string error;
  const std::string script = "printf 'a\\342'; sleep 0.5; printf '\\224\\200b\\033[1;10Hc'; sleep 5";
  ASSERT_TRUE(t.Start({.argv = {"/bin/sh", "-c", script}, .term = "xterm-256color", .cwd = "", .env = {}}, error))
      << error;
  ASSERT_TRUE(t.WaitForText(1, 10, "c")) << t.ScreenText();
  EXPECT_EQ(t.Text(1, 1, 4), "a─b ");
  EXPECT_EQ(t.Output(), "a\xe2\x94\x80" "b\x1b[1;10Hc");
}

}  // namespace

#include "platform/terminal_render.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TermCaps Caps(const char* term) {
  TermCaps caps;
  std::string error;
  EXPECT_TRUE(LoadTermCaps(term, -1, caps, error)) << term << ": " << error;
  return caps;
}

ScreenImage Blank() {
  ScreenImage image;
  image.cursor_row = 1;
  image.cursor_col = 1;
  return image;
}

// The terminal state after the first frame of `image`.
TermState Shown(const TermCaps& caps, const ScreenImage& image) {
  TermState state;
  std::string out;
  RenderFrame(caps, state, image, out);
  return state;
}

std::string Frame(const TermCaps& caps, TermState& state, const ScreenImage& image) {
  std::string out;
  RenderFrame(caps, state, image, out);
  return out;
}

void Put(ScreenImage& image, int row, int col, std::uint8_t ch, std::uint8_t attr) {
  image.cells[static_cast<std::size_t>((row - 1) * kScreenCols + (col - 1))] = {ch, attr};
}

TEST(TerminalRender, SmallChangesCostFewBytes) {
  struct Case {
    const char* term;
    const char* what;
    int row, col;
    std::uint8_t ch, attr;
    int cursor_row, cursor_col;
    std::string expected;
  };
  const Case cases[] = {
      // Typing at the cursor: the glyph alone, the cursor moves with it.
      {"xterm-256color", "type", 1, 1, 'x', 0x07, 1, 2, "x"},
      {"linux", "type", 1, 1, 'x', 0x07, 1, 2, "x"},
      // A far cell and back.
      {"xterm-256color", "far", 11, 41, 'x', 0x07, 1, 1, "\x1b[11;41Hx\x1b[H"},
      // Colour changes as one combined SGR, DOS red (4) as ANSI red (1); the frame ends in
      // the colour of the cell under the cursor (grey on black here).
      {"xterm-256color", "red", 1, 1, 'x', 0x04, 1, 2, "\x1b[31mx\x1b[37m"},
      {"xterm-256color", "blue", 1, 1, 'x', 0x01, 1, 2, "\x1b[34mx\x1b[37m"},
      {"xterm-256color", "bright on blue", 1, 1, 'x', 0x1F, 1, 2, "\x1b[97;44mx\x1b[37;40m"},
      {"xterm", "bold for bright", 1, 1, 'x', 0x1F, 1, 2, "\x1b[1;44mx\x1b[22;40m"},
      {"xterm-256color", "blink", 1, 1, 'x', 0x87, 1, 2, "\x1b[5mx\x1b[25m"},
      {"xterm-256color", "type in colour", 1, 1, 'x', 0x87, 1, 1, "\x1b[5mx\b"},
      // A blank shows only its background: nothing to draw for another foreground, and
      // printing the blank again is the cheapest way right.
      {"xterm-256color", "blank", 1, 1, ' ', 0x0E, 1, 2, " "},
      // A control byte is shown as its glyph, never sent raw.
      {"xterm-256color", "escape byte", 1, 1, 0x1B, 0x07, 1, 2, "\xE2\x86\x90"},
      {"xterm-256color", "csi byte", 1, 1, 0x9B, 0x07, 1, 2, "\xC2\xA2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " " + c.what);
    TermCaps caps = Caps(c.term);
    ScreenImage image = Blank();
    TermState state = Shown(caps, image);
    Put(image, c.row, c.col, c.ch, c.attr);
    image.cursor_row = c.cursor_row;
    image.cursor_col = c.cursor_col;
    EXPECT_EQ(Frame(caps, state, image), c.expected);
  }
}

TEST(TerminalRender, UnchangedFrameSendsNothingAndColoursAreRemembered) {
  TermCaps caps = Caps("xterm-256color");
  ScreenImage image = Blank();
  TermState state = Shown(caps, image);
  EXPECT_EQ(Frame(caps, state, image), "");
  // Two cells in one colour: one SGR, then back to grey for the next change.
  Put(image, 5, 10, 'a', 0x1E);
  Put(image, 5, 11, 'b', 0x1E);
  Put(image, 5, 13, 'c', 0x07);
  image.cursor_row = 5;
  image.cursor_col = 14;
  EXPECT_EQ(Frame(caps, state, image), "\x1b[5;10H\x1b[93;44mab\x1b[C\x1b[37;40mc");
  EXPECT_EQ(Frame(caps, state, image), "");
}

TEST(TerminalRender, RunsOfBlanksAreErasedWhereTheTerminalErasesInColour) {
  struct Case {
    const char* term;
    int first, last;  // columns of row 3 blanked in blue
    std::string expected;
  };
  const Case cases[] = {
      {"xterm-256color", 1, 80, "\n\n\x1b[44m\x1b[K\x1b[H\x1b[40m"},
      {"xterm-256color", 1, 40, "\n\n\x1b[44m\x1b[40X\x1b[H\x1b[40m"},
      {"xterm-256color", 1, 4, "\n\n\x1b[44m    \x1b[H\x1b[40m"},  // too short to pay
      {"tmux-256color", 1, 8, "\n\n\x1b[44m        \x1b[H\x1b[40m"},  // erases in the default colour
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " " + std::to_string(c.last));
    TermCaps caps = Caps(c.term);
    ScreenImage image = Blank();
    TermState state = Shown(caps, image);
    for (int col = c.first; col <= c.last; ++col) Put(image, 3, col, ' ', 0x10);
    EXPECT_EQ(Frame(caps, state, image), c.expected);
    EXPECT_EQ(Frame(caps, state, image), "");
  }
}

TEST(TerminalRender, FirstFrameDrawsEveryCellAndTheCornerWithoutScrolling) {
  for (const char* term : {"xterm-256color", "screen", "linux", "vt100"}) {
    SCOPED_TRACE(term);
    TermCaps caps = Caps(term);
    ScreenImage image = Blank();
    Put(image, 25, 80, 'Z', 0x4F);
    TermState state;
    std::string out = Frame(caps, state, image);
    EXPECT_NE(out.find('Z'), std::string::npos) << "bottom-right cell drawn";
    EXPECT_EQ(out.find("$<"), std::string::npos) << "delay padding removed";
  }
}

TEST(TerminalRender, CursorVisibilityAndShape) {
  struct Case {
    const char* term;
    std::uint8_t start, end;
    std::string expected;
  };
  const Case cases[] = {
      {"xterm-256color", 6, 7, ""},                        // already shown as underline
      {"xterm-256color", 3, 7, "\x1b[2 q"},                // tall: block
      {"xterm-256color", 6 | kCursorHidden, 7, "\x1b[?25l"},
      {"linux", 3, 7, "\x1b[?6c"},                         // the console's own sizes
      {"screen", 3, 7, "\x1b[34l"},                        // best it has: very visible
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    TermCaps caps = Caps(c.term);
    ScreenImage image = Blank();
    TermState state = Shown(caps, image);
    image.cursor_start = c.start;
    image.cursor_end = c.end;
    EXPECT_EQ(Frame(caps, state, image), c.expected);
  }
}

// Hiding and showing again must not lose the shape where it rides on cnorm and cvvis.
TEST(TerminalRender, ShapeSurvivesHideAndShow) {
  for (const char* term : {"screen", "linux", "xterm-256color"}) {
    SCOPED_TRACE(term);
    TermCaps caps = Caps(term);
    ScreenImage image = Blank();
    image.cursor_start = 3;  // tall
    TermState state = Shown(caps, image);
    image.cursor_start = 3 | kCursorHidden;
    EXPECT_EQ(Frame(caps, state, image), caps.civis);
    image.cursor_start = 3;
    std::string out = Frame(caps, state, image);
    std::string tall = caps.ss.empty() ? (caps.linux_shape ? "\x1b[?6c" : caps.cvvis) : "";
    EXPECT_EQ(out, caps.cnorm + tall);
  }
}

TEST(TerminalRender, EveryByteHasAVisibleSafeGlyph) {
  TermCaps utf8 = Caps("xterm-256color");
  TermCaps ascii = utf8;
  ascii.utf8 = false;
  for (int b = 0; b < 256; ++b) {
    auto byte = static_cast<std::uint8_t>(b);
    std::string u, a;
    AppendGlyph(utf8, byte, u);
    AppendGlyph(ascii, byte, a);
    ASSERT_FALSE(u.empty());
    for (unsigned char ch : u) EXPECT_TRUE(ch >= 0x20 && ch != 0x7F) << "byte " << b;
    // No C1 control either: after a 0xC2 lead byte only 0xA0 and above.
    if (static_cast<unsigned char>(u[0]) == 0xC2) {
      EXPECT_GE(static_cast<unsigned char>(u[1]), 0xA0) << b;
    }
    ASSERT_EQ(a.size(), 1u);
    EXPECT_TRUE(a[0] >= 0x20 && a[0] < 0x7F) << "byte " << b;
    bool blank = b == 0x00 || b == 0x20 || b == 0xFF;
    EXPECT_EQ(a[0] == ' ', blank) << "stand-in for byte " << b;
  }
}

TEST(TerminalRender, DosToAnsiColourOrder) {
  const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int c = 0; c < 16; ++c) EXPECT_EQ(AnsiColour(c), ansi[c]) << c;
}

}  // namespace
}  // namespace platform

#include "platform/terminal/terminal_render.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/console/cp437.h"
#include "platform/terminal/terminfo.h"
#include "platform/terminal/tests/form_pictures.h"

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
  RenderWork work;
  std::string out;
  RenderFrame(caps, state, work, image, out);
  return state;
}

std::string Frame(const TermCaps& caps, TermState& state, RenderWork& work, const ScreenImage& image) {
  std::string out;
  RenderFrame(caps, state, work, image, out);
  return out;
}

std::string Frame(const TermCaps& caps, TermState& state, const ScreenImage& image) {
  RenderWork work;
  return Frame(caps, state, work, image);
}

void Put(ScreenImage& image, int row, int col, std::uint8_t ch, std::uint8_t attr) {
  image.cells[static_cast<std::size_t>((row - 1) * kScreenCols + (col - 1))] = {ch, attr};
}

void PutText(ScreenImage& image, int row, int col, const std::string& text, std::uint8_t attr) {
  for (std::size_t i = 0; i < text.size(); ++i)
    Put(image, row, col + static_cast<int>(i), static_cast<std::uint8_t>(text[i]), attr);
}

// libvterm fed the bytes a terminal of type `term` gets from the back end: auto-wrap off
// where the type can, the cleared screen before the first frame, then the frames.
class Emulator {
 public:
  explicit Emulator(const TermCaps& caps) : caps_(caps), vt_(vterm_new(kScreenRows, kScreenCols)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
    Feed(caps.rmam + caps.sgr0 + caps.clear);
  }
  ~Emulator() { vterm_free(vt_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void Feed(const std::string& bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen_);
  }

  // Empty when every cell shows what the image wants (a blank: only its background)
  // and a visible cursor is where it should be; otherwise the first difference.
  std::string Mismatch(const ScreenImage& image) const {
    const bool sixteen = caps_.colors >= 16;
    for (int r = 0; r < kScreenRows; ++r)
      for (int c = 0; c < kScreenCols; ++c) {
        const Cell want = image.cells[static_cast<std::size_t>(r * kScreenCols + c)];
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
        const bool blank = want.ch == 0x00 || want.ch == 0x20 || want.ch == 0xFF;
        const char32_t shown = cell.chars[0] == 0 ? U' ' : cell.chars[0];
        const int fg = want.attr & 15;
        // Blanks look alike: a space or a no-break space (the glyph of 0xFF).
        bool ok = (blank ? shown == U' ' || shown == U'\u00A0' : shown == Cp437ToUnicode(want.ch)) &&
                  Index(cell.bg) == AnsiColour((want.attr >> 4) & 7);
        if (!blank) {
          ok = ok && Index(cell.fg) == (sixteen ? AnsiColour(fg) : AnsiColour(fg & 7)) &&
               (cell.attrs.bold != 0) == (!sixteen && fg >= 8) && (cell.attrs.blink != 0) == ((want.attr & 0x80) != 0);
        }
        if (!ok) {
          return "cell " + std::to_string(r + 1) + "," + std::to_string(c + 1) + ": wanted byte " +
                 std::to_string(want.ch) + " attr " + std::to_string(want.attr) + ", shows U+" +
                 std::to_string(static_cast<unsigned>(shown)) + " fg " + std::to_string(Index(cell.fg)) + " bg " +
                 std::to_string(Index(cell.bg)) + (cell.attrs.bold ? " bold" : "") + (cell.attrs.blink ? " blink" : "");
        }
      }
    if ((image.cursor_start & kCursorHidden) == 0) {
      VTermPos pos{};
      vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
      if (pos.row != image.cursor_row - 1 || pos.col != image.cursor_col - 1)
        return "cursor at " + std::to_string(pos.row + 1) + "," + std::to_string(pos.col + 1);
    }
    return {};
  }

 private:
  static int Index(const VTermColor& c) { return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -1; }

  const TermCaps& caps_;
  VTerm* vt_;
  VTermScreen* screen_ = nullptr;
};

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
  // Two cells in one colour: one SGR, then back to grey for the next change, which writes
  // the grey blank in between again rather than stepping over it.
  Put(image, 5, 10, 'a', 0x1E);
  Put(image, 5, 11, 'b', 0x1E);
  Put(image, 5, 13, 'c', 0x07);
  image.cursor_row = 5;
  image.cursor_col = 14;
  EXPECT_EQ(Frame(caps, state, image), "\x1b[5;10H\x1b[93;44mab\x1b[37;40m c");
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

// A change of several places: the rows may be drawn from any changed row on, so that the
// frame ends near the cursor; a blank that needs a colour change takes the foreground the
// next glyph needs; an erase starts early over blanks already shown where that is nearer.
// Each frame is also checked in the emulator.
TEST(TerminalRender, ChangesTakeTheCheapestOrderColoursAndErases) {
  struct Text {
    int row, col;
    std::string text;
    std::uint8_t attr;
  };
  struct Case {
    const char* term;
    const char* what;
    std::vector<Text> before, after;
    int cursor_row, cursor_col;
    std::string expected;
  };
  const std::string b40(40, ' ');
  const Case cases[] = {
      // From the cursor's row down, then the top: the frame ends where the cursor goes
      // (top down: \e[3;4Ha\e[20;5Hb\e[3;5H, three far moves).
      {"xterm-256color", "ends at the cursor", {}, {{3, 4, "a", 0x07}, {20, 5, "b", 0x07}}, 3, 5,
       "\x1b[20;5Hb\x1b[3;4Ha"},
      // Top down when that is cheaper.
      {"xterm-256color", "plain order", {}, {{3, 1, "a", 0x07}, {20, 1, "b", 0x07}}, 20, 2, "\n\na\x1b[17B\bb"},
      // The blanks before a yellow glyph on blue are drawn in yellow on blue.
      {"xterm-256color", "blank takes the next colour", {}, {{1, 1, "  x", 0x1E}}, 1, 3, "\x1b[93;44m  x\b"},
      {"xterm", "blank takes the next colour, bold", {}, {{1, 1, "  x", 0x1E}}, 1, 3, "\x1b[1;33;44m  x\b"},
      // ... or in the colour of the cell under the cursor when no glyph follows; taken before
      // the move, it lets the move write the y again, and the blanks are erased.
      {"xterm-256color", "blank takes the cursor's colour", {{5, 1, "y", 0x1F}}, {{5, 1, "y", 0x1F}, {5, 2, "      ", 0x10}}, 5, 1,
       "\x1b[97;44m\n\n\n\ny\x1b[6X\b"},
      // Text removed from a blue row: erased from the row's start, which the cursor reaches
      // with line feeds alone (\e[9C and \e[K at column 10 otherwise).
      {"xterm-256color", "erase starts early", {{3, 1, std::string(80, ' '), 0x17}, {3, 10, "abcdefgh", 0x1E}},
       {{3, 1, std::string(80, ' '), 0x17}}, 1, 1, "\n\n\x1b[44m\x1b[K\x1b[H\x1b[40m"},
      {"xterm-256color", "ech starts early",
       {{3, 1, b40, 0x17}, {3, 10, "abcdefgh", 0x1E}, {3, 41, "|", 0x07}},
       {{3, 1, b40, 0x17}, {3, 41, "|", 0x07}}, 1, 1, "\n\n\x1b[44m\x1b[17X\x1b[H\x1b[40m"},
      // The highlight moves down a field and a help line moves down a row: the help first,
      // its erase already in the help's colour, and the new field last, in the cursor's.
      {"xterm-256color", "highlight and help",
       {{3, 10, "Name", 0x1F}, {3, 14, std::string(20, ' '), 0x1F}, {4, 10, std::string(24, ' '), 0x30},
        {20, 4, "Help for the name", 0x1A}},
       {{3, 10, "Name", 0x30}, {3, 14, std::string(20, ' '), 0x30}, {4, 10, std::string(24, ' '), 0x1F},
        {21, 4, "Help for the city", 0x1A}, {20, 4, std::string(17, ' '), 0x1A}},
       4, 10,
       "\x1b[20;4H\x1b[92;44m\x1b[17X\nHelp for the city\x1b[3;10H\x1b[30;46mName\x1b[20X\n\b\b\b\b\x1b[97;44m"
       "\x1b[24X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " " + c.what);
    TermCaps caps = Caps(c.term);
    Emulator emulator(caps);
    ScreenImage image = Blank();
    for (const Text& t : c.before) PutText(image, t.row, t.col, t.text, t.attr);
    TermState state;
    emulator.Feed(Frame(caps, state, image));
    ASSERT_EQ(emulator.Mismatch(image), "");
    image = Blank();
    for (const Text& t : c.after) PutText(image, t.row, t.col, t.text, t.attr);
    image.cursor_row = c.cursor_row;
    image.cursor_col = c.cursor_col;
    std::string out = Frame(caps, state, image);
    EXPECT_EQ(out, c.expected);
    emulator.Feed(out);
    EXPECT_EQ(emulator.Mismatch(image), "");
    EXPECT_EQ(Frame(caps, state, image), "");
  }
}

// Pseudo-random changes of every kind, frame after frame, on each terminal type: the
// emulator always shows the wanted picture and the cursor where it should be.
TEST(TerminalRender, FrameSequencesShowTheWantedPicture) {
  for (const char* term : {"xterm", "xterm-256color", "screen", "tmux-256color", "linux"}) {
    SCOPED_TRACE(term);
    TermCaps caps = Caps(term);
    Emulator emulator(caps);
    TermState state;
    RenderWork work;
    ScreenImage image = Blank();
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t n) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) % n;
    };
    const std::uint8_t glyphs[] = {'a', 'Z', '7', ':', 0xB3, 0xC9, 0xDB, 0x01, 0x1B, 0x9B, 0x82, 0xFF, 0x00};
    for (int frame = 0; frame < 300; ++frame) {
      const int changes = 1 + static_cast<int>(next(6));
      for (int k = 0; k < changes; ++k) {
        const int row = 1 + static_cast<int>(next(25)), col = 1 + static_cast<int>(next(80));
        const int length = 1 + static_cast<int>(next(k == 0 ? 80 : 12));
        const auto attr = static_cast<std::uint8_t>(next(256));
        const std::uint32_t kind = next(3);
        for (int c = col; c < col + length && c <= kScreenCols; ++c) {
          Cell& cell = image.cells[static_cast<std::size_t>((row - 1) * kScreenCols + (c - 1))];
          if (kind == 0) cell = {glyphs[next(sizeof glyphs)], attr};  // text
          if (kind == 1) cell = {' ', attr};                           // blanks
          if (kind == 2) cell.attr = attr;                             // a highlight moves
        }
      }
      image.cursor_row = 1 + static_cast<int>(next(25));
      image.cursor_col = 1 + static_cast<int>(next(80));
      image.cursor_start = static_cast<std::uint8_t>((next(5) == 0 ? kCursorHidden : 0) | (next(2) ? 6 : 3));
      emulator.Feed(Frame(caps, state, work, image));
      ASSERT_EQ(emulator.Mismatch(image), "") << "frame " << frame;
    }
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

// Hiding and showing again must not lose the shape where it rides on cnorm and cvvis, nor
// send it twice where cnorm already gives it.
TEST(TerminalRender, ShapeSurvivesHideAndShow) {
  for (const char* term : {"screen", "linux", "xterm-256color"}) {
    for (const std::uint8_t start : {3, 6}) {  // tall, underline
      const bool tall = start == 3;
      SCOPED_TRACE(std::string(term) + (tall ? " tall" : " underline"));
      TermCaps caps = Caps(term);
      ScreenImage image = Blank();
      image.cursor_start = start;
      TermState state = Shown(caps, image);
      image.cursor_start = start | kCursorHidden;
      EXPECT_EQ(Frame(caps, state, image), caps.civis);
      image.cursor_start = start;
      std::string out = Frame(caps, state, image);
      std::string shape;
      if (caps.linux_shape) shape = tall ? "\x1b[?6c" : "\x1b[?2c";  // its cnorm resets the size
      else if (caps.ss.empty() && tall) shape = caps.cvvis;
      EXPECT_EQ(out, caps.cnorm + shape);
    }
  }
}

// A colour change is the shorter of the parameters that change and a reset with all of the
// new colour's: leaving bold and blink together with both colours is shorter as a reset.
TEST(TerminalRender, ColourChangeTakesTheShorterSgr) {
  struct Case {
    const char* term;
    std::uint8_t from, to;
    std::string expected;
  };
  const Case cases[] = {
      {"xterm", 0x9F, 0x20, "\x1b[0;30;42my"},           // not 22;25;30;42
      {"xterm-256color", 0x9F, 0x20, "\x1b[0;30;42my"},  // not 25;30;42
      {"xterm", 0x9F, 0x97, "\x1b[22my"},                // bright white to white: bold off
      {"xterm-256color", 0x9F, 0x90, "\x1b[30my"},       // blink and blue kept
      {"linux", 0x8E, 0x0E, "\x1b[25my"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " " + std::to_string(c.from) + " to " + std::to_string(c.to));
    TermCaps caps = Caps(c.term);
    ScreenImage image = Blank();
    Put(image, 1, 1, 'x', c.from);
    TermState state = Shown(caps, image);  // ends in the colour of the cell under the cursor
    Put(image, 1, 1, 'y', c.to);
    image.cursor_start |= kCursorHidden;  // no colour to end in
    EXPECT_EQ(Frame(caps, state, image), c.expected + caps.civis);
  }
}

// The renderer formats and measures the parameterised strings itself: byte for byte what
// terminfo makes of them, for every value a frame can need (vt52's cup is not plain text
// around numbers and goes through terminfo).
TEST(TerminalRender, ParameterisedStringsAsTerminfoFormatsThem) {
  for (const char* term : {"xterm", "xterm-256color", "screen", "tmux-256color", "linux", "vt100", "vt52"}) {
    SCOPED_TRACE(term);
    TermCaps caps = Caps(term);
    struct Named {
      const char* name;
      const ParamString& compiled;
      const std::string& format;
    };
    const Named one[] = {{"hpa", caps.param.hpa, caps.hpa}, {"vpa", caps.param.vpa, caps.vpa},
                         {"cuf", caps.param.cuf, caps.cuf}, {"cub", caps.param.cub, caps.cub},
                         {"cuu", caps.param.cuu, caps.cuu}, {"cud", caps.param.cud, caps.cud},
                         {"ech", caps.param.ech, caps.ech}, {"Ss", caps.param.ss, caps.ss}};
    for (const Named& n : one) {
      EXPECT_EQ(n.compiled.Present(), !n.format.empty()) << n.name;
      if (n.format.empty()) continue;
      for (int v = 0; v <= kScreenCols; ++v) {
        std::string s;
        n.compiled.Append(s, v);
        ASSERT_EQ(s, TerminfoParam(n.format, v)) << n.name << " " << v;
        ASSERT_EQ(n.compiled.Length(v), static_cast<int>(s.size())) << n.name << " " << v;
      }
    }
    for (int r = 0; r < kScreenRows; ++r)
      for (int c = 0; c < kScreenCols; ++c) {
        std::string s;
        caps.param.cup.Append(s, r, c);
        ASSERT_EQ(s, TerminfoParam(caps.cup, r, c)) << r << "," << c;
        ASSERT_EQ(caps.param.cup.Length(r, c), static_cast<int>(s.size())) << r << "," << c;
      }
  }
}

// On a setup-like session (form_pictures.h) every change costs at most 2% more bytes than
// the least that change needs on that terminal, the whole session at most 1% more, and
// every frame shows its picture. The least bytes were worked out for these very pictures by
// bench/terminal/minimum (exact for its model of a terminal), each change from the terminal
// as the frame before left it; as no frame can beat them, a frame below them means the table
// no longer fits the pictures.
TEST(TerminalRender, SessionStaysNearTheLeastBytes) {
  struct Case {
    const char* term;
    std::vector<long> least;  // per change, from the second picture on
  };
  const Case cases[] = {
      {"xterm-256color", {1, 1, 207, 150, 215, 239, 220, 189, 148, 168, 205, 227, 233, 1,
                          205, 724, 115, 115, 115, 115, 115, 98, 98, 98, 354, 148, 1}},
      {"xterm", {1, 1, 206, 149, 214, 238, 219, 188, 147, 167, 204, 226, 232, 1,
                 204, 749, 114, 114, 114, 114, 114, 97, 97, 97, 368, 147, 1}},
      {"screen", {1, 1, 270, 201, 222, 250, 255, 251, 203, 196, 252, 251, 246, 1,
                  274, 777, 154, 154, 154, 154, 154, 97, 97, 97, 604, 203, 1}},
      {"tmux-256color", {1, 1, 271, 202, 223, 251, 256, 252, 204, 197, 253, 252, 247, 1,
                         275, 752, 155, 155, 155, 155, 155, 98, 98, 98, 590, 204, 1}},
      {"linux", {1, 1, 206, 149, 214, 238, 219, 188, 147, 167, 204, 226, 232, 1,
                 204, 749, 114, 114, 114, 114, 114, 97, 97, 97, 368, 147, 1}},
  };
  const std::vector<ScreenImage> pictures = form_pictures::Session();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    ASSERT_EQ(c.least.size() + 1, pictures.size());
    TermCaps caps = Caps(c.term);
    Emulator emulator(caps);
    TermState state;
    RenderWork work;
    long sum = 0, sum_least = 0;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      const std::string out = Frame(caps, state, work, pictures[i]);
      emulator.Feed(out);
      ASSERT_EQ(emulator.Mismatch(pictures[i]), "") << "picture " << i;
      if (i == 0) continue;
      const long bytes = static_cast<long>(out.size()), least = c.least[i - 1];
      EXPECT_GE(bytes, least) << "picture " << i;
      EXPECT_LE(bytes * 100, least * 102) << "picture " << i;
      sum += bytes;
      sum_least += least;
    }
    EXPECT_LE(sum * 100, sum_least * 101);
  }
}

// The search's work follows the number of changed cells: n changed rows cost n times one
// row, give or take, whatever n is (no step where the rows stop being reordered, as there
// was between 12 and 13 rows).
TEST(TerminalRender, WorkFollowsTheChange) {
  for (const char* term : {"xterm-256color", "screen"}) {
    SCOPED_TRACE(term);
    TermCaps caps = Caps(term);
    const std::string text = "Help:      words  and     blanks      ";
    double least = 1e9, most = 0;
    long units[kScreenRows + 1] = {};
    for (int n = 1; n <= kScreenRows; ++n) {
      ScreenImage image = Blank();
      TermState state = Shown(caps, image);
      for (int r = 0; r < n; ++r)
        for (int c = 0; c < 40; ++c) {
          const char ch = text[static_cast<std::size_t>(c + r) % text.size()];
          Put(image, r + 1, c + 5, static_cast<std::uint8_t>(ch), ch == ' ' ? 0x17 : 0x1E);
        }
      RenderWork work;
      Frame(caps, state, work, image);
      units[n] = work.search.units;
      const double per_cell = static_cast<double>(units[n]) / (40.0 * n);
      least = std::min(least, per_cell);
      most = std::max(most, per_cell);
    }
    EXPECT_GE(least, 1.0);  // every changed cell is gone past
    EXPECT_LE(most, least * 1.25);
    EXPECT_GT(units[13], units[12]);
    EXPECT_LE(units[13] * 12, units[12] * 13 * 11 / 10);
  }
}

// The renderer sends each glyph from a table made when the terminal is loaded: the same
// bytes as AppendGlyph.
TEST(TerminalRender, GlyphTableMatchesAppendGlyph) {
  TermCaps caps = Caps("xterm-256color");
  for (int b = 0; b < 256; ++b) {
    std::string expected;
    AppendGlyph(caps, static_cast<std::uint8_t>(b), expected);
    const std::size_t i = static_cast<std::size_t>(b);
    EXPECT_EQ(std::string(caps.utf8_glyph[i].data(), caps.utf8_length[i]), expected) << b;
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

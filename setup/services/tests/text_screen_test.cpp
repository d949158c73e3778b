/*
 * Tests of the text screen services: attribute building, trimming, writing text, scrolling a
 * rectangle, saving and restoring windows, clearing, cursor shape and the key and tick waits. The
 * table tests loop over their cases under SCOPED_TRACE and call Start for each case, so every case
 * begins on a blank grid on a new in-memory console. Grid results are read back through RowText
 * and RowAttrs on Screen(), or on a saved ScreenImage for comparison. Key and tick results are
 * read from the console's own fields.
 */
#include "services/text_screen.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "screen_test_util.h"

namespace services {
namespace {

using test_support::RowAttrs;
using test_support::RowText;
using screen_test::ScreenTest;

// Worked rows: 15 on 4 is 4 * 16 + 15 = 79; foreground 16 gives the blink bit 0x80 with colour 0,
// and 23 on 1 gives 0x80 | 0x10 | 7 = 0x97; background 8 wraps to 0, and 15 wraps to 7, giving
// 0x77; foreground 32 wraps all the way to 0. 31 on 7 comes to 255, the value PutText reads as
// "keep the cells' colours".
TEST(MakeAttributeTest, ForegroundBlinkAndBackgroundWrap) {
  struct {
    int fg, bg, want;
  } cases[] = {
      {7, 0, 7},     {15, 0, 15},    {15, 4, 79},   {15, 1, 31},  {31, 7, 255}, {7, 8, 7},
      {7, 15, 0x77}, {16, 0, 0x80},  {23, 1, 0x97}, {0, 7, 0x70}, {32, 0, 0},   {-1, -1, 0xFF},
  };
  for (const auto& c : cases) EXPECT_EQ(MakeAttribute(c.fg, c.bg), c.want) << c.fg << " on " << c.bg;
}

// The strings holding NULs are built with an explicit length, because a plain literal would end at
// its first NUL. Tabs and inner NULs stay; only blanks and NULs at the ends go.
TEST(TrimTextTest, BlanksAndNulsAtBothEnds) {
  struct {
    std::string in, want;
  } cases[] = {
      {std::string("   \0", 4), ""},
      {" a b ", "a b"},
      {"", ""},
      {"abc", "abc"},
      {std::string("\0 ab\0 ", 6), "ab"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {"\ta\t", "\ta\t"},
  };
  for (const auto& c : cases) EXPECT_EQ(TrimText(c.in), c.want) << '"' << c.in << '"';
}

// Each row gets its own letter and a background digit equal to its row number, so after a scroll
// the letter and the background digit show which row a cell came from.
class TextScreenTest : public ScreenTest {
 protected:
  // Row r holds ten copies of the letter 'a' + r - 1 in colour r * 16 + 1 (rows 1 to 25).
  void FillRows() {
    // From row 16 on, r * 16 + 1 passes a byte. Only the low byte is kept (see OnlyLowByteCounts),
    // so row 16 is stored as 0x01.
    for (int r = 1; r <= platform::kScreenRows; ++r)
      PutText(std::string(10, static_cast<char>('a' + r - 1)), r, 1, r * 16 + 1);
  }
};

// The row strings hold columns 1 to 3, a bar, then columns 76 to 80. attrs1 holds the eight
// attributes of row 1 at those same columns.
struct PutCase {
  const char* name;
  std::string text;
  int row, column, attribute;
  // Expected rows 1, 2 and 25 (columns 1 to 3 and 76 to 80 of each) and their attributes.
  std::string row1, row2, row25;
  std::vector<int> attrs1;
};

// Worked cases: "12345" at (1, 78) fills columns 78 to 80 and carries "45" to row 2. Column -1
// drops the first two characters and puts "345" at columns 1 to 3. Row 0, column 79 is two cells
// before the first cell, so "cd" lands at (1, 1).
TEST_F(TextScreenTest, PutTextTable) {
  const PutCase cases[] = {
      {"Plain", "abc", 1, 2, 0x1F, " ab|     ", "   |     ", "   |     ", {7, 0x1F, 0x1F, 7, 7, 7, 7, 0x4E}},
      {"Attribute255KeepsColours", "abc", 1, 2, 255, " ab|     ", "   |     ", "   |     ", {7, 0x4E, 0x4E, 7, 7, 7, 7, 0x4E}},
      {"OnlyLowByteCounts", "abc", 1, 2, 0x11F, " ab|     ", "   |     ", "   |     ", {7, 0x1F, 0x1F, 7, 7, 7, 7, 0x4E}},
      {"LowByte255KeepsColours", "ab", 1, 2, 0x1FF, " ab|     ", "   |     ", "   |     ", {7, 0x4E, 0x4E, 7, 7, 7, 7, 0x4E}},
      {"WrapFromColumn80", "12345", 1, 78, 0x1F, "   |  123", "45 |     ", "   |     ", {7, 0x4E, 0x4E, 7, 7, 0x1F, 0x1F, 0x1F}},
      {"NothingPastLastCell", "12345", 25, 78, 0x1F, "   |     ", "   |     ", "   |  123", {7, 0x4E, 0x4E, 7, 7, 7, 7, 0x4E}},
      {"NothingBeforeFirstCell", "12345", 1, -1, 0x1F, "345|     ", "   |     ", "   |     ", {0x1F, 0x1F, 0x1F, 7, 7, 7, 7, 0x4E}},
      {"RowZeroRunsIntoRowOne", "abcd", 0, 79, 0x1F, "cd |     ", "   |     ", "   |     ", {0x1F, 0x1F, 0x4E, 7, 7, 7, 7, 0x4E}},
      {"WhollyOutside", "abcd", 26, 1, 0x1F, "   |     ", "   |     ", "   |     ", {7, 0x4E, 0x4E, 7, 7, 7, 7, 0x4E}},
      {"Empty", "", 1, 2, 0x1F, "   |     ", "   |     ", "   |     ", {7, 0x4E, 0x4E, 7, 7, 7, 7, 0x4E}},
  };
  for (const PutCase& c : cases) {
    SCOPED_TRACE(c.name);
    Start(platform::DisplayKind::kColor8);
    // These 0x4E marks show both where attribute 255 kept a cell's colour and which cells a case
    // left untouched.
    PutText("  ", 1, 2, 0x4E);
    PutText(" ", 1, 80, 0x4E);
    Screen().cursor_row = 7;
    Screen().cursor_col = 9;
    PutText(c.text, c.row, c.column, c.attribute);
    auto ends = [this](int row) { return RowText(row, 1, 3) + "|" + RowText(row, 76, 80); };
    EXPECT_EQ(ends(1), c.row1);
    EXPECT_EQ(ends(2), c.row2);
    EXPECT_EQ(ends(25), c.row25);
    std::vector<int> attrs = RowAttrs(1, 1, 3);
    std::vector<int> tail = RowAttrs(1, 76, 80);
    attrs.insert(attrs.end(), tail.begin(), tail.end());
    EXPECT_EQ(attrs, c.attrs1);
    EXPECT_EQ(Screen().cursor_row, 7);  // the cursor does not move
    EXPECT_EQ(Screen().cursor_col, 9);
  }
}

// MakeAttribute(31, 7) yields 255. The second write therefore changes only the characters and
// keeps 0x2E, which is 2 * 16 + 14 from the first.
TEST_F(TextScreenTest, PutTextWith255FromMakeAttribute) {
  PutText("xyz", 3, 5, MakeAttribute(14, 2));
  PutText("abc", 3, 5, MakeAttribute(31, 7));
  EXPECT_EQ(RowText(3, 5, 7), "abc");
  EXPECT_EQ(RowAttrs(3, 5, 7), std::vector<int>(3, 0x2E));
}

// The lists also take in the row above and the row below the rectangle, to show that the rows just
// outside it are unchanged.
struct ScrollCase {
  const char* name;
  bool up;
  int top, left, bottom, right, lines;
  std::vector<std::string> rows;  // rows top - 1 to bottom + 1, columns 1 to 10
  std::vector<std::string> backgrounds;  // their attributes' background digits
};

// In UpOne, rows 2 and 3 take the letters and background digits of rows 3 and 4 in columns 3 to 6.
// Row 4 is blanked but keeps its own background 4. A count of lines at or above the height, as
// with 9, blanks the whole rectangle.
TEST_F(TextScreenTest, ScrollTable) {
  // The rectangle is rows 2 to 4, columns 3 to 6; attributes move with the characters,
  // and the blanked rows keep theirs.
  const ScrollCase cases[] = {
      {"UpZero", true, 2, 3, 4, 6, 0,
       {"aaaaaaaaaa", "bbbbbbbbbb", "cccccccccc", "dddddddddd", "eeeeeeeeee"},
       {"1111111111", "2222222222", "3333333333", "4444444444", "5555555555"}},
      {"UpOne", true, 2, 3, 4, 6, 1,
       {"aaaaaaaaaa", "bbccccbbbb", "ccddddcccc", "dd    dddd", "eeeeeeeeee"},
       {"1111111111", "2233332222", "3344443333", "4444444444", "5555555555"}},
      {"UpTwo", true, 2, 3, 4, 6, 2,
       {"aaaaaaaaaa", "bbddddbbbb", "cc    cccc", "dd    dddd", "eeeeeeeeee"},
       {"1111111111", "2244442222", "3333333333", "4444444444", "5555555555"}},
      {"UpFullHeight", true, 2, 3, 4, 6, 3,
       {"aaaaaaaaaa", "bb    bbbb", "cc    cccc", "dd    dddd", "eeeeeeeeee"},
       {"1111111111", "2222222222", "3333333333", "4444444444", "5555555555"}},
      {"DownZero", false, 2, 3, 4, 6, 0,
       {"aaaaaaaaaa", "bbbbbbbbbb", "cccccccccc", "dddddddddd", "eeeeeeeeee"},
       {"1111111111", "2222222222", "3333333333", "4444444444", "5555555555"}},
      {"DownOne", false, 2, 3, 4, 6, 1,
       {"aaaaaaaaaa", "bb    bbbb", "ccbbbbcccc", "ddccccdddd", "eeeeeeeeee"},
       {"1111111111", "2222222222", "3322223333", "4433334444", "5555555555"}},
      {"DownFullHeight", false, 2, 3, 4, 6, 3,
       {"aaaaaaaaaa", "bb    bbbb", "cc    cccc", "dd    dddd", "eeeeeeeeee"},
       {"1111111111", "2222222222", "3333333333", "4444444444", "5555555555"}},
      {"UpOneRowRectangle", true, 3, 1, 3, 10, 1,
       {"bbbbbbbbbb", "          ", "dddddddddd"},
       {"2222222222", "3333333333", "4444444444"}},
      {"DownMoreThanHeightBlanksAll", false, 2, 3, 4, 6, 9,
       {"aaaaaaaaaa", "bb    bbbb", "cc    cccc", "dd    dddd", "eeeeeeeeee"},
       {"1111111111", "2222222222", "3333333333", "4444444444", "5555555555"}},
  };
  for (const ScrollCase& c : cases) {
    SCOPED_TRACE(c.name);
    Start(platform::DisplayKind::kColor8);
    FillRows();
    if (c.up)
      ScrollUp(c.top, c.left, c.bottom, c.right, c.lines, 0);
    else
      ScrollDown(c.top, c.left, c.bottom, c.right, c.lines, 0);
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      const int row = c.top - 1 + static_cast<int>(i);
      EXPECT_EQ(RowText(row, 1, 10), c.rows[i]) << "row " << row;
      std::string bg;
      // Every row's foreground is 1, so a >> 4 isolates the background digit.
      for (int a : RowAttrs(row, 1, 10)) bg += static_cast<char>('0' + (a >> 4));
      EXPECT_EQ(bg, c.backgrounds[i]) << "row " << row;
    }
  }
}

// Row 6 is blanked in its own colour 0x61, row 7 now holds the old row 6, and the old row 15 is
// pushed out. Rows 5 and 16 lie outside and stay.
TEST_F(TextScreenTest, ScrollDownRowsSixToFifteenByOne) {
  FillRows();
  ScrollDown(6, 1, 15, 80, 1, 0);
  EXPECT_EQ(RowText(5, 1, 10), "eeeeeeeeee");
  EXPECT_EQ(RowText(6), std::string(80, ' '));
  EXPECT_EQ(RowAttrs(6, 1, 1), std::vector<int>{0x61});
  EXPECT_EQ(RowText(7, 1, 10), "ffffffffff");
  EXPECT_EQ(RowAttrs(7, 1, 1), std::vector<int>{0x61});
  EXPECT_EQ(RowText(15, 1, 10), "nnnnnnnnnn");  // the old row 15 (o) is gone
  EXPECT_EQ(RowText(16, 1, 10), "pppppppppp");
}

// Only the part of each rectangle inside the grid is used. The INT_MIN and INT_MAX arguments must
// blank the grid without overflowing. A rectangle with its bottom above its top, or lying wholly
// below row 25, changes nothing. Attributes are compared with the saved grid, since blanking keeps
// them.
TEST_F(TextScreenTest, ScrollsStayInsideGrid) {
  FillRows();
  const platform::ScreenImage before = Screen();
  ScrollUp(24, 75, 40, 200, 1, 0);  // the part inside the grid: rows 24 and 25, columns 75 to 80
  EXPECT_EQ(RowText(24, 1, 10), "xxxxxxxxxx");
  EXPECT_EQ(RowText(25, 75, 80), "      ");
  ScrollDown(INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX, 0);  // everything blanked, quickly
  ScrollUp(30, 1, 40, 80, 1, 0);
  ScrollUp(5, 9, 4, 3, 1, 0);
  for (int r = 1; r <= platform::kScreenRows; ++r) {
    EXPECT_EQ(RowText(r), std::string(80, ' '));
    EXPECT_EQ(RowAttrs(r), RowAttrs(before, r));
  }
}

TEST_F(TextScreenTest, WindowRoundTripAndLayout) {
  FillRows();
  PutText("XY", 3, 8, 0x5A);
  const platform::ScreenImage before = Screen();
  auto& buffer = WindowBuffer();
  // 8000 bytes: two full 80 by 25 screens of character and attribute pairs.
  ASSERT_EQ(buffer.size(), 2u * 80 * 25 * 2);

  SaveWindow(3, 8, 19, 73, buffer, 0);
  // Character then attribute, the rectangle's rows one after another.
  EXPECT_EQ(buffer[0], 'X');
  EXPECT_EQ(buffer[1], 0x5A);
  EXPECT_EQ(buffer[2], 'Y');
  EXPECT_EQ(buffer[5], 0x31);  // (3, 10): ' ' past the letters, colour of row 3
  // The rectangle is 73 - 8 + 1 = 66 cells wide, so 132 bytes per row; byte 132 is (4, 8).
  const std::size_t row_bytes = (73 - 8 + 1) * 2;
  EXPECT_EQ(buffer[row_bytes], 'd');  // (4, 8)
  EXPECT_EQ(buffer[row_bytes + 1], 0x41);

  ClearScreen();
  RestoreWindow(3, 8, 19, 73, buffer, 0);
  for (int r = 3; r <= 19; ++r) {
    EXPECT_EQ(RowText(r, 8, 73), RowText(before, r, 8, 73));
    EXPECT_EQ(RowAttrs(r, 8, 73), RowAttrs(before, r, 8, 73));
  }
  EXPECT_EQ(RowText(2), std::string(80, ' '));  // outside the rectangle: still cleared
  EXPECT_EQ(RowText(3, 1, 7), std::string(7, ' '));

  // The whole screen, page -1 (the page shown) being page 0.
  FillRows();
  const platform::ScreenImage full = Screen();
  SaveWindow(1, 1, 25, 80, buffer, -1);
  ClearScreen();
  RestoreWindow(1, 1, 25, 80, buffer, -1);
  for (int r = 1; r <= platform::kScreenRows; ++r) {
    EXPECT_EQ(RowText(r), RowText(full, r));
    EXPECT_EQ(RowAttrs(r), RowAttrs(full, r));
  }
}

// The span of 5 bytes takes only two whole cells, so byte 4 stays 0xEE and no half cell is
// written.
TEST_F(TextScreenTest, WindowNeverRunsPastBufferOrGrid) {
  FillRows();
  std::array<std::uint8_t, 10> bytes;
  bytes.fill(0xEE);
  SaveWindow(1, 1, 2, 3, std::span(bytes).first(5), 0);  // room for two cells only
  EXPECT_EQ((std::vector<int>(bytes.begin(), bytes.end())), (std::vector<int>{'a', 0x11, 'a', 0x11, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));

  // Cells outside the grid save as blanks and restore to nowhere.
  PutText("ZZ", 25, 79, 0x91);
  // Rows 25 and 26 by columns 79 to 81 make six cells. The first row saves Z, Z and, for column
  // 81, off the grid, a blank in attribute 7.
  SaveWindow(25, 79, 26, 81, bytes, 0);
  EXPECT_EQ((std::vector<int>(bytes.begin(), bytes.begin() + 6)), (std::vector<int>{'Z', 0x91, 'Z', 0x91, ' ', 7}));
  const platform::ScreenImage before = Screen();
  RestoreWindow(0, 0, 0, 4, bytes, 0);
  EXPECT_EQ(RowText(1), RowText(before, 1));
  // The rectangle here is vast; the restore stops when the bytes run out.
  RestoreWindow(INT_MIN, INT_MIN, INT_MAX, INT_MAX, bytes, 0);  // ends with the buffer
}

// ClearScreen fills the grid with the colour last set, 7 at the start and 15 on 1 (31) after
// SetColor, and puts the cursor at row 1, column 1.
TEST_F(TextScreenTest, ClearScreenUsesCurrentColourAndHomesCursor) {
  FillRows();
  Screen().cursor_row = 10;
  Screen().cursor_col = 20;
  ClearScreen();
  EXPECT_EQ(RowText(1), std::string(80, ' '));
  EXPECT_EQ(RowAttrs(25), std::vector<int>(80, 7));
  EXPECT_EQ(Screen().cursor_row, 1);
  EXPECT_EQ(Screen().cursor_col, 1);

  SetColor(15, 1);
  ClearScreen();
  EXPECT_EQ(RowAttrs(1), std::vector<int>(80, 31));
  EXPECT_EQ(RowAttrs(25), std::vector<int>(80, 31));
  SetColor(7, 0);
  ClearScreen();
  EXPECT_EQ(RowAttrs(13), std::vector<int>(80, 7));
}

// Hiding sets bit 0x20 of cursor_start and showing clears it. A second hide changes nothing, and
// the other bits, such as 0xC0 in 0xC6, and cursor_end are kept.
TEST_F(TextScreenTest, HideAndShowCursorChangeOnlyTheBit) {
  struct {
    std::uint8_t start, end;
  } shapes[] = {{6, 7}, {12, 13}, {0, 7}, {0x1F, 0x1F}, {0xC6, 0x07}};
  for (const auto& s : shapes) {
    Screen().cursor_start = s.start;
    Screen().cursor_end = s.end;
    Screen().cursor_row = 4;
    HideCursor();
    EXPECT_EQ(Screen().cursor_start, s.start | 0x20);
    EXPECT_EQ(Screen().cursor_end, s.end);
    HideCursor();
    EXPECT_EQ(Screen().cursor_start, s.start | 0x20);
    ShowCursor();
    EXPECT_EQ(Screen().cursor_start, s.start & ~0x20);
    EXPECT_EQ(Screen().cursor_end, s.end);
    EXPECT_EQ(Screen().cursor_row, 4);
  }
}

// WaitKey discards the typed-ahead keys before reading and shows the grid on the console, so
// console.shown holds "hello". ReadKey takes typed-ahead keys first, then the queued keys.
TEST_F(TextScreenTest, WaitKeyDropsTypeAheadAndShowsTheGrid) {
  console.typeahead = {'x', 'y'};
  console.keys = {'A', 'B'};
  PutText("hello", 2, 2, 0x1F);
  EXPECT_EQ(WaitKey(), 'A');
  EXPECT_TRUE(console.typeahead.empty());
  EXPECT_EQ(RowText(console.shown, 2, 2, 6), "hello");

  // ReadKey keeps what was typed ahead.
  console.typeahead = {'x'};
  EXPECT_EQ(ReadKey(), 'x');
  EXPECT_EQ(ReadKey(), 'B');
}

// A negative count waits as long as its absolute value, and each tick waited also moves the
// console's tick count on.
TEST_F(TextScreenTest, WaitTicksWaitsForAbsoluteCount) {
  struct {
    int n;
    std::uint32_t want;
  } cases[] = {{54, 54}, {-54, 54}, {0, 0}, {1, 1}, {-1, 1}};
  for (const auto& c : cases) {
    console.ticks_waited = 0;
    console.ticks = 1000;
    WaitTicks(c.n);
    EXPECT_EQ(console.ticks_waited, c.want) << c.n;
    EXPECT_EQ(console.ticks, 1000 + c.want) << c.n;
  }
}

}  // namespace
}  // namespace services

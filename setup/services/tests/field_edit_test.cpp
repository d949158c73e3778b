#include "services/field_edit.h"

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

constexpr int kRow = 5;
constexpr int kCol = 10;
constexpr int kExitAttr = 0x07;
constexpr int kEditAttr = 0x1F;
constexpr int kAround = 0x4E;  // colour of the cells around the field

using platform::key::kCtrlA;
using platform::key::kCtrlB;

struct EditCase {
  const char* name;
  std::string text;  // passed in; its length is the field's width
  int numeric_only;
  int upper_case;
  std::vector<KeyCode> keys;  // all of them must be read, no more
  std::string want_text;
  int want_used;
  KeyCode want_key;
  int want_cursor_col;  // screen column of the cursor after the edit
};

// One fresh edit (mode 0) of a field at row 5, column 10, overwrite mode at entry.
const EditCase kEditCases[] = {
    // Characters, overwrite mode.
    {"TypeIntoLastCellEnds", "  ", 0, 0, {'A', 'B'}, "AB", 2, 'B', 11},
    {"TypeThenEnter", "abc", 0, 0, {'x', key::kEnter}, "xbc", 3, key::kEnter, 11},
    {"HighCharacters", "   ", 0, 0, {0xB3, 255, key::kEnter}, "\xB3\xFF ", 2, key::kEnter, 12},
    {"BlankTyped", "ab", 0, 0, {' ', key::kEnter}, " b", 2, key::kEnter, 11},
    {"NumericOnlyIgnoresOthers", "      ", 1, 0, {'a', '1', 'Z', 'e', '.', '-', 'x', '+', key::kEnter}, "1e.-+ ", 5,
     key::kEnter, 15},
    {"NumericAllowedSet", "            ", 1, 0, {'0', '9', 'E', 'e', '.', '+', '-', '5', key::kEnter}, "09Ee.+-5    ",
     8, key::kEnter, 18},
    {"NumericUpperCaseE", "   ", 1, 1, {'e', '3', key::kEnter}, "E3 ", 2, key::kEnter, 12},
    {"NumericLastCellIgnoredKeyDoesNotEnd", " ", 1, 0, {'q', '7'}, "7", 1, '7', 10},
    {"UpperCaseTyped", "   ", 0, 1, {'a', 'z', key::kEnter}, "AZ ", 2, key::kEnter, 12},
    {"UpperCaseExitKeyIsCapital", " ", 0, 1, {'b'}, "B", 1, 'B', 10},
    {"UpperCaseOnlyLetters", "  ", 0, 1, {0x82, '1'}, "\x82" "1", 2, '1', 11},
    {"UpperCaseTextPassedIn", "abc d", 0, 1, {key::kEnter}, "ABC D", 5, key::kEnter, 10},
    {"UpperCaseOffKeepsSmall", "ab", 0, 0, {'c', key::kEnter}, "cb", 2, key::kEnter, 11},
    // Insert mode.
    {"InsertFullFieldFirstCell", "ABCD", 0, 0, {key::kIns, 'x', key::kEnter}, "xABC", 4, key::kEnter, 11},
    {"InsertMiddle", "ABCD", 0, 0, {key::kRight, key::kIns, 'x', key::kEnter}, "AxBC", 4, key::kEnter, 12},
    {"InsertLastCellEnds", "ABCD", 0, 0, {key::kEnd, key::kIns, 'x'}, "ABCx", 4, 'x', 13},
    {"InsToggledTwiceOverwrites", "ABCD", 0, 0, {key::kIns, key::kIns, 'x', key::kEnter}, "xBCD", 4, key::kEnter, 11},
    // Backspace and Del.
    {"BackspaceFirstCellEnds", "AB  ", 0, 0, {key::kBackspace}, "AB  ", 2, key::kBackspace, 10},
    {"BackspaceMiddle", "ABCD", 0, 0, {key::kRight, key::kRight, key::kBackspace, key::kEnter}, "ACD ", 3, key::kEnter,
     11},
    {"BackspaceLastCell", "ABCD", 0, 0, {key::kEnd, key::kBackspace, key::kEnter}, "ABD ", 3, key::kEnter, 12},
    {"DelFirstCell", "ABCD", 0, 0, {key::kDel, key::kEnter}, "BCD ", 3, key::kEnter, 10},
    {"DelLastCellBlanksIt", "ABCD", 0, 0, {key::kEnd, key::kDel, key::kEnter}, "ABC ", 3, key::kEnter, 13},
    {"DelOneCellField", "A", 0, 0, {key::kDel, key::kEnter}, " ", 0, key::kEnter, 10},
    // Cursor movement.
    {"LeftFirstCellEnds", "AB", 0, 0, {key::kLeft}, "AB", 2, key::kLeft, 10},
    {"LeftMoves", "AB", 0, 0, {key::kRight, key::kLeft, 'x', key::kEnter}, "xB", 2, key::kEnter, 11},
    {"RightLastCellEnds", "AB", 0, 0, {key::kRight, key::kRight}, "AB", 2, key::kRight, 11},
    {"RightOneCellFieldEnds", "A", 0, 0, {key::kRight}, "A", 1, key::kRight, 10},
    {"RightMoves", "ABC", 0, 0, {key::kRight, 'x', key::kEnter}, "AxC", 3, key::kEnter, 12},
    {"Home", "ABCD", 0, 0, {key::kRight, key::kRight, key::kHome, 'x', key::kEnter}, "xBCD", 4, key::kEnter, 11},
    {"EndAfterLastNonBlank", "AB  ", 0, 0, {key::kEnd, key::kEnter}, "AB  ", 2, key::kEnter, 12},
    {"EndAllBlank", "    ", 0, 0, {key::kRight, key::kEnd, key::kEnter}, "    ", 0, key::kEnter, 10},
    {"EndLastCellFull", "ABCD", 0, 0, {key::kEnd, key::kEnter}, "ABCD", 4, key::kEnter, 13},
    {"EndInnerBlank", "A C  ", 0, 0, {key::kEnd, key::kEnter}, "A C  ", 3, key::kEnter, 13},
    {"EndNulIsCharacter", std::string("A\0  ", 4), 0, 0, {key::kEnd, key::kEnter}, std::string("A\0  ", 4), 2,
     key::kEnter, 12},
    // Alt+C and Alt+R.
    {"AltCBlanksAndGoesHome", "ABCD", 0, 0, {key::kRight, key::kRight, key::kAltC, key::kEnter}, "    ", 0, key::kEnter,
     10},
    {"AltCThenAltR", "ABCD", 0, 0, {key::kAltC, key::kAltR, key::kEnter}, "ABCD", 4, key::kEnter, 10},
    {"AltRKeepsCursor", "ABCD", 0, 0, {'x', 'y', key::kAltR, key::kEnter}, "ABCD", 4, key::kEnter, 12},
    {"AltRUpperCase", "abcd", 0, 1, {key::kAltC, key::kAltR, key::kEnter}, "ABCD", 4, key::kEnter, 10},
    // Keys that end the edit.
    {"Enter", "AB", 0, 0, {key::kEnter}, "AB", 2, key::kEnter, 10},
    {"Escape", "AB", 0, 0, {key::kEscape}, "AB", 2, key::kEscape, 10},
    {"Tab", "AB", 0, 0, {key::kTab}, "AB", 2, key::kTab, 10},
    {"CtrlA", "AB", 0, 0, {kCtrlA}, "AB", 2, kCtrlA, 10},
    {"CtrlZ", "AB", 0, 0, {26}, "AB", 2, 26, 10},
    {"Ctrl31", "AB", 0, 0, {31}, "AB", 2, 31, 10},
    {"Up", "AB", 0, 0, {key::kRight, key::kUp}, "AB", 2, key::kUp, 11},
    {"Down", "AB", 0, 0, {key::kDown}, "AB", 2, key::kDown, 10},
    {"PgUp", "AB", 0, 0, {key::kPgUp}, "AB", 2, key::kPgUp, 10},
    {"PgDn", "AB", 0, 0, {key::kPgDn}, "AB", 2, key::kPgDn, 10},
    {"F1", "AB", 0, 0, {key::kF1}, "AB", 2, key::kF1, 10},
    {"F12", "AB", 0, 0, {key::kF12}, "AB", 2, key::kF12, 10},
    {"AltX", "AB", 0, 0, {key::kAltX}, "AB", 2, key::kAltX, 10},
    // Used length.
    {"UsedLengthAllBlank", "    ", 0, 0, {key::kEnter}, "    ", 0, key::kEnter, 10},
    {"UsedLengthInnerBlank", "A B ", 0, 0, {key::kEnter}, "A B ", 3, key::kEnter, 10},
    {"UsedLengthLeadingNul", std::string("\0   ", 4), 0, 0, {key::kEnter}, std::string("\0   ", 4), 1, key::kEnter, 10},
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class EditFieldTable : public ScreenTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditFieldTable, EndsWithTextKeyCursorAndColours) {
  const EditCase& c = GetParam();
  const int width = static_cast<int>(c.text.size());
  PutText(std::string(80, '.'), kRow, 1, kAround);
  console.keys.assign(c.keys.begin(), c.keys.end());

  std::string text = c.text;
  int used = -1;
  KeyCode key = 0;
  EditField(text, used, key, c.numeric_only, c.upper_case, kExitAttr, kEditAttr, kRow, kCol);

  EXPECT_EQ(text, c.want_text);
  EXPECT_EQ(used, c.want_used);
  EXPECT_EQ(key, c.want_key);
  EXPECT_TRUE(console.keys.empty()) << "keys left unread: " << console.keys.size();
  EXPECT_EQ(Screen().cursor_row, kRow);
  EXPECT_EQ(Screen().cursor_col, c.want_cursor_col);

  // The cells hold the text, in the exit colour; the cells around the field are untouched.
  EXPECT_EQ(RowText(kRow), std::string(kCol - 1, '.') + c.want_text + std::string(80 - (kCol - 1) - width, '.'));
  std::vector<int> attrs(80, kAround);
  for (int i = 0; i < width; ++i) attrs[static_cast<std::size_t>(kCol - 1 + i)] = kExitAttr;
  EXPECT_EQ(RowAttrs(kRow), attrs);

  // While the last key was read, the field was shown in the edit colour.
  EXPECT_EQ(RowAttrs(console.shown, kRow, kCol, kCol + width - 1), std::vector<int>(c.text.size(), kEditAttr));
  EXPECT_EQ(console.shown.cursor_row, kRow);
}

INSTANTIATE_TEST_SUITE_P(Keys, EditFieldTable, ::testing::ValuesIn(kEditCases),
                         [](const ::testing::TestParamInfo<EditCase>& info) { return info.param.name; });

// Runs one edit of a field at row 5, column 10 and returns the exit key.
struct EditRun {
  std::string text;
  int used = -1;
  KeyCode key = 0;
};

class EditFieldTest : public ScreenTest {
 protected:
  EditRun Run(std::string text, KeyCode mode, std::initializer_list<KeyCode> keys, int numeric = 0, int upper = 0,
              int edit_attr = kEditAttr, int exit_attr = kExitAttr, int column = kCol, int row = kRow) {
    Keys(keys);
    EditRun r{std::move(text)};
    r.key = mode;
    EditField(r.text, r.used, r.key, numeric, upper, exit_attr, edit_attr, row, column);
    EXPECT_TRUE(console.keys.empty());
    return r;
  }
};

TEST_F(EditFieldTest, UpperCaseShownAtOnce) {
  Keys({key::kEnter});
  std::string text = "abc";
  int used = 0;
  KeyCode key = 0;
  EditField(text, used, key, 0, 1, kExitAttr, kEditAttr, kRow, kCol);
  EXPECT_EQ(RowText(console.shown, kRow, kCol, kCol + 2), "ABC");  // as shown while waiting for Enter
  EXPECT_EQ(text, "ABC");
}

TEST_F(EditFieldTest, EmptyTextReturnsAtOnce) {
  HideCursor();
  const platform::ScreenImage before = Screen();
  std::string text;
  int used = 42;
  KeyCode key = 77;
  EditField(text, used, key, 0, 0, kExitAttr, kEditAttr, kRow, kCol);
  EXPECT_EQ(used, 42);
  EXPECT_EQ(key, 77);
  EXPECT_EQ(console.key_waits, 0);
  EXPECT_EQ(Screen().cursor_start, before.cursor_start);
  EXPECT_EQ(Screen().cursor_end, before.cursor_end);
  EXPECT_EQ(RowAttrs(kRow), RowAttrs(before, kRow));
}

TEST_F(EditFieldTest, ResumeBeforeAnyFreshEditIsFresh) {
  for (KeyCode mode : {KeyCode{1}, KeyCode{2}}) {
    Start(platform::DisplayKind::kColor8);
    PutText("zzzz", kRow, kCol, 7);
    EditRun r = Run("ab  ", mode, {'x', key::kEnter}, 0, 0, kEditAttr, kExitAttr, kCol);
    EXPECT_EQ(r.text, "xb  ") << "mode " << mode;  // the text was drawn, cursor on the first cell
    EXPECT_EQ(Screen().cursor_col, kCol + 1);
  }
}

TEST_F(EditFieldTest, ResumeModeOneKeepsCursorAndCells) {
  EditRun first = Run("ABCD", 0, {key::kRight, key::kRight, kCtrlA});
  ASSERT_EQ(first.key, kCtrlA);
  PutText("WXYZ", kRow, kCol, 0x70);  // whatever the screen shows is the value
  EditRun again = Run("ABCD", first.key, {'q', key::kEnter}, 0, 0, 0x2F, 0x03);
  EXPECT_EQ(again.text, "WXqZ");
  EXPECT_EQ(again.key, key::kEnter);
  EXPECT_EQ(RowAttrs(console.shown, kRow, kCol, kCol + 3), std::vector<int>(4, 0x2F));
  EXPECT_EQ(RowAttrs(kRow, kCol, kCol + 3), std::vector<int>(4, 0x03));
}

TEST_F(EditFieldTest, ResumeUsesOnlyLowEightBitsOfMode) {
  Run("ABCD", 0, {key::kEnd, kCtrlA});  // cursor on the last cell
  EditRun again = Run("ABCD", 0x101, {'x'});
  EXPECT_EQ(again.text, "ABCx");
  Run("ABCD", 0x100, {'y', key::kEnter});  // low byte 0: fresh, cursor on the first cell
  EXPECT_EQ(Screen().cursor_col, kCol + 1);
}

TEST_F(EditFieldTest, ResumeModeTwoPutsCursorOnColumnClamped) {
  struct {
    int column;
    int want_cursor;
  } cases[] = {{12, 12}, {10, 10}, {13, 13}, {3, 10}, {-5, 10}, {40, 13}, {200, 13}, {INT_MIN, 10}, {INT_MAX, 13}};
  for (const auto& c : cases) {
    Start(platform::DisplayKind::kColor8);
    Run("ABCD", 0, {kCtrlB});
    Run("ABCD", kCtrlB, {key::kEnter}, 0, 0, kEditAttr, kExitAttr, c.column);
    EXPECT_EQ(Screen().cursor_col, c.want_cursor) << "column " << c.column;
    EXPECT_EQ(Screen().cursor_row, kRow);
  }
}

TEST_F(EditFieldTest, ResumeKeepsInsertModeAndUpperCaseOfFreshEdit) {
  Run("abcd", 0, {key::kIns, kCtrlA}, 0, 1);  // upper case on, insert switched on
  EditRun again = Run("ABCD", kCtrlA, {'x', key::kEnter}, 0, 0);
  EXPECT_EQ(again.text, "XABC");
}

TEST_F(EditFieldTest, ResumeTakesNumericOnlyOfThisCall) {
  Run("    ", 0, {kCtrlA}, 0, 0);
  EditRun again = Run("    ", kCtrlA, {'a', '5', key::kEnter}, 1, 0);
  EXPECT_EQ(again.text, "5   ");
  EditRun third = Run("    ", kCtrlA, {'a', key::kEnter}, 0, 0);
  EXPECT_EQ(third.text, "5a  ");
}

TEST_F(EditFieldTest, ResumeAltCAndAltRUseEditColourOfFreshEdit) {
  Run("ab", 0, {kCtrlA}, 0, 1, 0x1F);
  Run("cd", kCtrlA, {key::kAltC, key::kEnter}, 0, 0, 0x2F);
  EXPECT_EQ(RowAttrs(console.shown, kRow, kCol, kCol + 1), std::vector<int>(2, 0x1F));
  EditRun r = Run("cd", kCtrlA, {key::kAltR, key::kEnter}, 0, 0, 0x2F);
  EXPECT_EQ(r.text, "CD");  // this call's text, in capitals as the fresh edit asked
  EXPECT_EQ(RowAttrs(console.shown, kRow, kCol, kCol + 1), std::vector<int>(2, 0x1F));
}

TEST_F(EditFieldTest, HiddenCursorShownWhileEditingAndHiddenAfter) {
  HideCursor();
  Run("AB", 0, {key::kEnter});
  EXPECT_EQ(console.shown.cursor_start & platform::kCursorHidden, 0);
  EXPECT_NE(Screen().cursor_start & platform::kCursorHidden, 0);
  EXPECT_EQ(Screen().cursor_start, 6 | platform::kCursorHidden);
  EXPECT_EQ(Screen().cursor_end, 7);
}

TEST_F(EditFieldTest, InsertModeFromCursorHeightAtEntry) {
  struct {
    std::uint8_t start, end;
    bool insert;
  } cases[] = {
      {6, 7, false},  {3, 7, true},  {4, 7, false}, {0, 7, true},   {0, 13, true},  {12, 13, false},
      {7, 6, false},  {6, 6, false}, {0x26, 7, false},  // hidden counts as short
      {0x20, 0x30, true}, {0, 0x84, false},             // the difference is a signed byte
  };
  for (const auto& c : cases) {
    Start(platform::DisplayKind::kColor8);
    Screen().cursor_start = c.start;
    Screen().cursor_end = c.end;
    EditRun r = Run("AB", 0, {'x', key::kEnter});
    EXPECT_EQ(r.text, c.insert ? "xA" : "xB") << int(c.start) << ".." << int(c.end);
    EXPECT_EQ(console.shown.cursor_start, c.insert ? 3 : 6);
    EXPECT_EQ(console.shown.cursor_end, 7);
    // The shape found at entry is put back.
    EXPECT_EQ(Screen().cursor_start, c.start);
    EXPECT_EQ(Screen().cursor_end, c.end);
  }
}

TEST_F(EditFieldTest, CursorShapesByDisplayKind) {
  struct {
    platform::DisplayKind kind;
    int over_start, over_end, insert_start, insert_end;
  } cases[] = {{platform::DisplayKind::kColor8, 6, 7, 3, 7}, {platform::DisplayKind::kMono14, 12, 13, 6, 13}};
  for (const auto& c : cases) {
    Start(c.kind);
    Screen().cursor_start = 11;
    Screen().cursor_end = 12;
    Run("AB", 0, {kCtrlA});
    EXPECT_EQ(console.shown.cursor_start, c.over_start);
    EXPECT_EQ(console.shown.cursor_end, c.over_end);
    Run("AB", kCtrlA, {key::kIns, kCtrlA});
    EXPECT_EQ(console.shown.cursor_start, c.insert_start);
    EXPECT_EQ(console.shown.cursor_end, c.insert_end);
    Run("AB", kCtrlA, {key::kIns, key::kEnter});
    EXPECT_EQ(console.shown.cursor_start, c.over_start);
    EXPECT_EQ(console.shown.cursor_end, c.over_end);
    EXPECT_EQ(Screen().cursor_start, 11);
    EXPECT_EQ(Screen().cursor_end, 12);
  }
}

TEST_F(EditFieldTest, ResumedEditPutsBackShapeOfFreshEdit) {
  HideCursor();
  Run("AB", 0, {kCtrlA});
  ShowCursor();
  Screen().cursor_start = 0;  // a tall shape now does not make a resumed edit insert
  EditRun r = Run("AB", kCtrlA, {'x', key::kEnter});
  EXPECT_EQ(r.text, "xB");
  EXPECT_EQ(Screen().cursor_start, 6 | platform::kCursorHidden);
  EXPECT_EQ(Screen().cursor_end, 7);
}

TEST_F(EditFieldTest, ExitAttributeLowByteOnly) {
  PutText("..........", kRow, kCol, 0x4E);
  Run("AB", 0, {key::kEnter}, 0, 0, 0x11F, 0x170);
  EXPECT_EQ(console.shown.cells[(kRow - 1) * 80 + kCol - 1].attr, 0x1F);
  EXPECT_EQ(RowAttrs(kRow, kCol, kCol + 2), (std::vector<int>{0x70, 0x70, 0x4E}));
}

TEST_F(EditFieldTest, FieldPastColumn80IsClippedToTheGrid) {
  PutText(std::string(80, '.'), kRow + 1, 1, 0x4E);
  const platform::ScreenImage before = Screen();
  // Ten characters at column 75: only columns 75 to 80 are on the screen.
  EditRun r = Run("0123456789", 0, {key::kEnd, 'x'}, 0, 0, kEditAttr, kExitAttr, 75);
  EXPECT_EQ(r.key, 'x');  // End went to the last cell on the screen, where typing ends the edit
  EXPECT_EQ(r.text, "01234x6789");
  EXPECT_EQ(r.used, 10);
  EXPECT_EQ(RowText(kRow, 75, 80), "01234x");
  EXPECT_EQ(Screen().cursor_col, 80);
  EXPECT_EQ(RowText(kRow + 1), RowText(before, kRow + 1));
  EXPECT_EQ(RowAttrs(kRow + 1), RowAttrs(before, kRow + 1));

  EditRun ins = Run("0123456789", 0, {key::kIns, 'a', key::kRight, key::kRight, key::kRight, key::kRight, key::kRight},
                    0, 0, kEditAttr, kExitAttr, 75);
  EXPECT_EQ(ins.key, key::kRight);
  EXPECT_EQ(ins.text, "a012346789");
  EXPECT_EQ(RowText(kRow + 1), RowText(before, kRow + 1));

  // A text wider than the screen at column 1.
  EditRun wide = Run(std::string(100, 'w'), 0, {key::kAltC, key::kEnter}, 0, 0, kEditAttr, kExitAttr, 1);
  EXPECT_EQ(wide.text, std::string(80, ' ') + std::string(20, 'w'));
  EXPECT_EQ(RowText(kRow + 1), RowText(before, kRow + 1));
}

TEST_F(EditFieldTest, FieldOutsideGridReadsNoKey) {
  struct {
    int row, column;
  } cases[] = {{0, 10}, {26, 10}, {5, 0}, {5, 81}, {-100, -100}};
  for (const auto& c : cases) {
    Start(platform::DisplayKind::kColor8);
    const platform::ScreenImage before = Screen();
    std::string text = "abc";
    int used = 9;
    KeyCode key = 0;
    EditField(text, used, key, 0, 0, kExitAttr, kEditAttr, c.row, c.column);
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(used, 9);
    EXPECT_EQ(console.key_waits, 0);
    for (int r = 1; r <= platform::kScreenRows; ++r) EXPECT_EQ(RowAttrs(r), RowAttrs(before, r));
    // Nothing is remembered: a resume is a fresh edit.
    Run("ab", 1, {'x', key::kEnter});
    EXPECT_EQ(RowText(kRow, kCol, kCol + 1), "xb");
  }
}

TEST_F(EditFieldTest, EmptyFreshEditForgetsTheField) {
  Run("ABCD", 0, {key::kRight, kCtrlA});
  std::string empty;
  int used = 0;
  KeyCode key = 0;
  EditField(empty, used, key, 0, 0, kExitAttr, kEditAttr, kRow, 30);
  EXPECT_EQ(console.key_waits, 2);
  EditRun r = Run("wxyz", kCtrlA, {'q', key::kEnter}, 0, 0, kEditAttr, kExitAttr, 40);
  EXPECT_EQ(r.text, "qxyz");  // a fresh edit of the new field
  EXPECT_EQ(RowText(kRow, 40, 43), "qxyz");
}

TEST_F(EditFieldTest, ResumeWithTextOfOtherLengthStaysInTheField) {
  Run("ABCD", 0, {kCtrlA});
  EditRun empty = Run("", kCtrlA, {key::kAltC, kCtrlA});  // edits the remembered field
  EXPECT_EQ(empty.text, "");
  EXPECT_EQ(empty.used, 0);
  EXPECT_EQ(RowText(kRow, kCol, kCol + 3), "    ");
  EditRun shorter = Run("xy", kCtrlA, {key::kAltR, key::kEnter});  // written again from the shorter text
  EXPECT_EQ(shorter.text, "xy");
  EXPECT_EQ(shorter.used, 2);
  EXPECT_EQ(RowText(kRow, kCol, kCol + 4), "xy   ");
  // The used length is found in the field's cells, not in the longer text.
  EditRun longer = Run("123456", kCtrlA, {key::kEnd, 'z', key::kEnter});
  EXPECT_EQ(longer.text, "xyz 56");
  EXPECT_EQ(longer.used, 3);
  EXPECT_EQ(RowText(kRow, kCol, kCol + 5), "xyz   ");
  EditRun none = Run("", kCtrlA, {key::kEnter});
  EXPECT_EQ(none.text, "");
  EXPECT_EQ(none.used, 3);
}

}  // namespace
}  // namespace services

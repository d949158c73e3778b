// EditNodeTable with scripted keys on the in-memory screen.
#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "node_fixture.h"
#include "platform/files/file_system.h"

namespace nodes_test {
namespace {

constexpr int kNormal = 0x07;
constexpr int kHighlight = 0x4F;  // 15 on 4

class NodeEditor : public NodeFixture {
 protected:
  void SetUp() override {
    NodeFixture::SetUp();
    WriteFileBytes(dir_ / "DOORINFO.DAT", DefaultNodeTableBytes());
  }

  // Runs the editor on DOORINFO.DAT for a board of that name; true when it came back
  // (Escape), false when the keys ran out.
  bool Edit(std::string_view board = "") {
    bool opened = false;
    EditTable("DOORINFO.DAT", board, opened);
    return RanToEnd(LastStop());
  }

  std::string Record(int node) {
    return ReadFileBytes(dir_ / "DOORINFO.DAT").value_or("").substr(static_cast<std::size_t>(node - 1) * 46, 46);
  }

  // Rows 6 to 15 show nodes top to top + 9 from `table`, only `highlight_row` highlighted.
  void ExpectPage(int top, int highlight_row, const std::string& table) {
    for (int row = 6; row <= 15; ++row) {
      const int node = top + row - 6;
      SCOPED_TRACE("row " + std::to_string(row));
      EXPECT_EQ(TextAt(row, 10, 62), NodeLine(node, table.substr(static_cast<std::size_t>(node - 1) * 46, 46)));
      EXPECT_TRUE(LineAttr(row, row == highlight_row ? kHighlight : kNormal));
    }
  }
};

TEST_F(NodeEditor, EntryPicture) {
  PaintPattern();
  const platform::ScreenImage before = Screen();
  EXPECT_FALSE(Edit());
  // Node 1 with the default record, written out in full.
  EXPECT_EQ(TextAt(6, 10, 62), "  001 \xB3 03F8 \xB3  4  \xB3 " + std::string(40, ' ') + " ");
  ExpectPage(1, 6, DefaultNodeTableBytes());
  EXPECT_EQ(TextAt(3, 8, 17), "NODE TABLE WINDOW");  // screen 68
  EXPECT_EQ(TextAt(kNodeHelpMarkRow, 5, 6), "HELP69");
  EXPECT_EQ(TextAt(20, 4, 74), std::string(74, ' '));  // help area blanked before screen 69
  EXPECT_EQ(TextAt(22, 4, 74), std::string(74, ' '));
  EXPECT_TRUE(SameCells(before, 23, 1, 25, 80));  // below the help area: untouched
  EXPECT_TRUE(SameCells(before, 18, 1, 22, 3));   // and beside it
  EXPECT_TRUE(SameCells(before, 18, 78, 22, 80));
}

struct PageCase {
  const char* name;
  std::vector<int> keys;
  int top;            // node on row 6 afterwards
  int highlight_row;  // row of the highlighted node
};

std::vector<int> Times(int key, int n, std::vector<int> then = {}) {
  std::vector<int> keys(static_cast<std::size_t>(n), key);
  keys.insert(keys.end(), then.begin(), then.end());
  return keys;
}

TEST_F(NodeEditor, MovingTheHighlight) {
  const int up = key::kUp, down = key::kDown, home = key::kHome, end = key::kEnd;
  const std::vector<PageCase> cases = {
      {"no key", {}, 1, 6},
      {"Up on node 1 does nothing", {up}, 1, 6},
      {"nine Downs do not scroll", Times(down, 9), 1, 15},
      {"the tenth Down scrolls", Times(down, 10), 2, 15},
      {"then Up moves without scrolling", Times(down, 10, {up}), 2, 14},
      {"Up to row 6", Times(down, 10, Times(up, 9)), 2, 6},
      {"Up on row 6 scrolls", Times(down, 10, Times(up, 10)), 1, 6},
      {"a further Up does nothing", Times(down, 10, Times(up, 11)), 1, 6},
      {"node 100", Times(down, 99), 91, 15},
      {"End", {end}, 241, 15},
      {"End twice", {end, end}, 241, 15},
      {"Down on node 250 does nothing", {end, down, up}, 241, 14},
      {"Up from the last page scrolls", {end, up, up, up, up, up, up, up, up, up, up}, 240, 6},
      {"Home on node 1", {home}, 1, 6},
      {"Home from the last page", {end, home}, 1, 6},
      {"Home from row 9", {down, down, down, home}, 1, 6},
      {"Up or Down ending an edit does not move", {key::kEnter, down}, 1, 6},
      {"and the next Down does", {key::kEnter, up, down}, 1, 7},
      {"Insert edits as Enter does", {key::kIns, key::kEscape, down}, 1, 7},
      {"other keys are ignored", {key::kPgDn, key::kF1, 'x', down}, 1, 7},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    for (int k : c.keys) console.keys.push_back(static_cast<KeyCode>(k));
    EXPECT_FALSE(Edit());
    ExpectPage(c.top, c.highlight_row, DefaultNodeTableBytes());
  }
}

TEST_F(NodeEditor, LineFormatOfThreeDigitNodes) {
  Keys({key::kEnd});
  EXPECT_FALSE(Edit());
  EXPECT_EQ(TextAt(15, 10, 62), "  250 \xB3 0000 \xB3  0  \xB3 " + std::string(40, ' ') + " ");
  EXPECT_EQ(TextAt(6, 10, 8), "  241 \xB3 ");
  Restart();
  Repeat(key::kDown, 99);
  EXPECT_FALSE(Edit());
  EXPECT_EQ(TextAt(15, 10, 8), "  100 \xB3 ");
  EXPECT_EQ(TextAt(6, 10, 8), "  091 \xB3 ");
  EXPECT_EQ(TextAt(10, 10, 8), "  095 \xB3 ");
}

TEST_F(NodeEditor, DefaultFolderFromTheBoardName) {
  struct Case {
    const char* board;
    int node;
    std::string folder;
    std::string in_file = std::string(40, ' ');  // the node's folder as the file holds it
  };
  const std::string nuls(40, '\0');  // a folder left unset by another program
  const std::vector<Case> cases = {
      {"PCBoard", 7, "C:\\PCB\\NODE7\\"},
      {"Wildcat", 7, "C:\\WC30\\WCWORK\\NODE7\\"},
      {"PCBoard             ", 7, "C:\\PCB\\NODE7\\"},  // as the field loop leaves it
      {"PCBoard", 250, "C:\\PCB\\NODE250\\"},
      {"pcboard", 7, ""},
      {"WILDCAT", 7, ""},
      {"GAP", 7, ""},
      {"", 7, ""},
      {"PCBoard", 7, "C:\\PCB\\NODE7\\", nuls},
      {"GAP", 7, nuls, nuls},  // no default: the field is offered as it is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.board) + " node " + std::to_string(c.node) + (c.in_file == nuls ? " NULs" : ""));
    Restart();
    std::string table = DefaultNodeTableBytes();
    table.replace(static_cast<std::size_t>(c.node - 1) * 46 + 6, 40, c.in_file);
    WriteFileBytes(dir_ / "DOORINFO.DAT", table);
    if (c.node == 250)
      Keys({key::kEnd});
    else
      Repeat(key::kDown, c.node - 1);
    Keys({key::kEnter, key::kEnter, key::kEnter});
    EXPECT_FALSE(Edit(c.board));  // keys run out while the folder column is edited
    const int row = c.node == 250 ? 15 : 6 + c.node - 1;
    EXPECT_EQ(TextAt(row, 31, 40), c.folder + std::string(40 - c.folder.size(), ' '));
    EXPECT_EQ(TextAt(kNodeHelpMarkRow, 5, 6), "HELP72");
  }
}

TEST_F(NodeEditor, DefaultFolderIsStoredWhenLeftAsOffered) {
  Keys({key::kEnter, key::kEnter, key::kEnter, key::kEscape, key::kEscape});
  EXPECT_TRUE(Edit("PCBoard"));
  EXPECT_EQ(Record(1), "03F84 C:\\PCB\\NODE1\\" + std::string(27, ' '));
}

TEST_F(NodeEditor, FolderIsStoredInCapitalsEndingInABackslash) {
  struct Case {
    std::string typed;
    std::string stored;
  };
  const std::vector<Case> cases = {
      {"c:\\doors\\node1", "C:\\DOORS\\NODE1\\"},
      {"nodes\\", "NODES\\"},
      {"  d:\\x  ", "D:\\X\\"},
      {std::string(39, 'q'), std::string(39, 'Q') + "\\"},
      {std::string(40, 'q'), std::string(40, 'Q')},  // the backslash does not fit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Restart();
    WriteFileBytes(dir_ / "DOORINFO.DAT", DefaultNodeTableBytes());
    Keys({key::kEnter, key::kEnter, key::kEnter});
    Type(c.typed);  // 40 characters end the edit, and the folder column is edited again
    // Enter moves on to the port column; four digits there end that edit and it starts again.
    Keys({key::kEnter});
    Type("02F8");
    Keys({key::kEscape});
    EXPECT_FALSE(Edit());
    const std::string folder = c.stored + std::string(40 - c.stored.size(), ' ');
    EXPECT_EQ(Record(1), "02F84 " + folder);
    EXPECT_EQ(TextAt(6, 10, 62), NodeLine(1, "02F84 " + folder));
    EXPECT_TRUE(LineAttr(6, kHighlight));
    EXPECT_EQ(TextAt(kNodeHelpMarkRow, 5, 6), "HELP69");
  }
}

// Enter on the folder column: the stored form is drawn back at once, before the port
// column is edited.
TEST_F(NodeEditor, FolderIsRedrawnAsStoredBeforeTheNextColumn) {
  Keys({key::kEnter, key::kEnter, key::kEnter});
  Type("c:\\doors\\node1");
  Keys({key::kEnter});
  EXPECT_FALSE(Edit());  // keys run out in the port column
  EXPECT_EQ(TextAt(kNodeHelpMarkRow, 5, 6), "HELP70");
  EXPECT_EQ(TextAt(6, 31, 40), "C:\\DOORS\\NODE1\\" + std::string(25, ' '));
  EXPECT_EQ(AttrAt(6, 31), kNormal);
  EXPECT_EQ(AttrAt(6, 70), kNormal);
  EXPECT_EQ(AttrAt(6, 18), 31);
}

TEST_F(NodeEditor, EscapeInTheInterruptColumnKeepsTheValue) {
  Keys({key::kEnter, key::kEnter, 'x', '7', key::kEscape});  // x is not taken: numbers only
  EXPECT_FALSE(Edit());
  EXPECT_EQ(Record(1), "03F87 " + std::string(40, ' '));
  EXPECT_EQ(TextAt(6, 10, 21), "  001 \xB3 03F8 \xB3  7  \xB3 ");
  EXPECT_TRUE(LineAttr(6, kHighlight));
  EXPECT_EQ(TextAt(kNodeHelpMarkRow, 5, 6), "HELP69");
}

TEST_F(NodeEditor, ColumnsAreEditedInUpperCase) {
  Keys({key::kDown, key::kEnter});
  Type("2f8 ");
  Keys({key::kUp});
  EXPECT_FALSE(Edit());
  EXPECT_EQ(Record(2), "2F8 3 " + std::string(40, ' '));
  EXPECT_TRUE(LineAttr(7, kHighlight));  // Up ended the edit; the highlight stays on node 2
}

TEST_F(NodeEditor, RightOnTheLastFolderPositionWrapsToThePort) {
  Keys({key::kEnter, key::kEnter, key::kEnter});
  Repeat(key::kRight, 40);
  EXPECT_FALSE(Edit());
  EXPECT_EQ(TextAt(kNodeHelpMarkRow, 5, 6), "HELP70");  // the port column is being edited
  EXPECT_EQ(TextAt(6, 31, 40), std::string(40, ' '));
  EXPECT_EQ(AttrAt(6, 18), 31);
}

TEST_F(NodeEditor, EscapeGivesTheRectangleBack) {
  PaintPattern();
  const platform::ScreenImage before = Screen();
  Keys({key::kDown, key::kDown, key::kEscape});
  EXPECT_TRUE(Edit());
  EXPECT_TRUE(SameCells(before, 3, 8, 19, 73));
  EXPECT_TRUE(SameCells(before, 1, 1, 2, 80));
  EXPECT_TRUE(SameCells(before, 23, 1, 25, 80));
  EXPECT_TRUE(SameCells(before, 3, 1, 17, 7));
  // The help area keeps what the editor drew last: blanked, then screen 69.
  EXPECT_EQ(TextAt(kNodeHelpMarkRow, 5, 6), "HELP69");
  EXPECT_EQ(TextAt(20, 4, 74), std::string(74, ' '));
  EXPECT_EQ(TextAt(18, 4, 4), "    ");
  EXPECT_EQ(TextAt(19, 74, 4), "    ");

  // Opened again, it starts at node 1.
  EXPECT_FALSE(Edit());
  ExpectPage(1, 6, DefaultNodeTableBytes());
}

// The help screens show the node table's keys on row 24, over the setup screen's; the
// setup screen's row comes back when the editor closes.
TEST_F(NodeEditor, BottomRowShowsTheNodeKeysWhileOpen) {
  std::map<int, std::string> screens;
  screens[68] = DrawText(3, 8, "NODE TABLE WINDOW", 14, 1);
  for (int n = 69; n <= 72; ++n) screens[n] = DrawText(24, 1, "KEYS" + std::to_string(n), 15, 0);
  WriteFileBytes(dir_ / "BRIMVALE.SLB", ScreenLibraryBytes(screens));
  PutText("SETUP KEYS", 24, 1, 0x07);
  const platform::ScreenImage before = Screen();
  EXPECT_FALSE(Edit());
  EXPECT_EQ(TextAt(24, 1, 6), "KEYS69");
  Screen() = before;
  Keys({key::kEnter, key::kEnter});
  EXPECT_FALSE(Edit());
  EXPECT_EQ(TextAt(24, 1, 6), "KEYS71");  // editing the second column
  Screen() = before;
  Keys({key::kEnter, key::kEnter, key::kEscape, key::kEscape});
  EXPECT_TRUE(Edit());
  EXPECT_TRUE(SameCells(before, 24, 1, 24, 80));
}

// A table that cannot be opened no longer ends the program (the session's unsaved settings
// would go with it): the editor gives the window back at once and the failure says why.
TEST_F(NodeEditor, TableThatCannotBeOpenedGivesTheWindowBack) {
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string reason;
  };
  const Case cases[] = {
      {"missing", [] {}, "DOORINFO.DAT: " + platform::FailureText(platform::FailureOf(platform::SysError::kNotFound))},
      {"read-only", [] { WriteFileBytes("DOORINFO.DAT", std::string(46, ' '), 0444); },
       "DOORINFO.DAT: File is read-only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir_ / "DOORINFO.DAT");
    c.make();
    PaintPattern();
    const platform::ScreenImage before = Screen();
    bool opened = true;
    EditTable("DOORINFO.DAT", "", opened);
    EXPECT_FALSE(Stopped());
    EXPECT_FALSE(opened);
    EXPECT_TRUE(SameCells(before, 3, 8, 17, 73));
    EXPECT_TRUE(SameCells(before, 24, 1, 24, 80));
    EXPECT_EQ(LastFailureText(), c.reason);
    EXPECT_EQ(console.key_waits, 0);
  }
}

// A record that cannot be written is reported in the help area, and the editor goes on.
TEST_F(NodeEditor, FailedWriteShowsANotice) {
#ifdef _WIN32
  GTEST_SKIP() << "needs a file whose writes fail: a file size limit here; on Windows a record the game has locked, "
                  "which wine does not enforce";
#else
  // An empty table under a file size limit of 0: reads find nothing, every write is refused.
  // (A device such as /dev/full is never opened as a game file.)
  WriteFileBytes(dir_ / "DOORINFO.DAT", "");
  struct rlimit saved {};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  const struct rlimit none = {0, saved.rlim_max};
  ::setrlimit(RLIMIT_FSIZE, &none);
  Keys({key::kEnter, key::kEscape});
  const bool ran_to_end = Edit();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_FALSE(ran_to_end);
  const std::string notice = TextAt(21, 4, 74);
  EXPECT_NE(notice.find("Node 1 not saved"), std::string::npos) << notice;
  EXPECT_EQ(AttrAt(21, 4 + static_cast<int>(notice.find("Node"))), kHighlight);
  EXPECT_EQ(TextAt(22, 4, 74), std::string(74, ' '));
  EXPECT_TRUE(LineAttr(6, kHighlight));

  Restart();
  Keys({key::kEnter, key::kEscape, key::kDown, key::kEscape});
  EXPECT_TRUE(Edit());
#endif
}

TEST_F(NodeEditor, ShortTable) {
  const std::string partial = "02E83 XYZ\\";  // node 4 cut short after 10 bytes
  const std::string file = DefaultNodeTableBytes().substr(0, 3 * 46) + partial;
  WriteFileBytes(dir_ / "DOORINFO.DAT", file);
  std::string shown = file + std::string(46 - partial.size(), ' ');  // node 4 as shown
  for (int n = 5; n <= 10; ++n) shown += std::string(46, ' ');

  EXPECT_FALSE(Edit());
  ExpectPage(1, 6, shown);

  // Writing node 8 fills nodes 4 to 7 as they were shown: no hole of zero bytes.
  Restart();
  Repeat(key::kDown, 7);
  Keys({key::kEnter});
  Type("03E8");
  Keys({key::kEscape});
  EXPECT_FALSE(Edit());
  const std::string table = ReadFileBytes(dir_ / "DOORINFO.DAT").value_or("");
  EXPECT_EQ(table, shown.substr(0, 7 * 46) + "03E8" + std::string(42, ' '));
  EXPECT_EQ(table.find('\0'), std::string::npos);
  EXPECT_EQ(TextAt(13, 10, 14), "  008 \xB3 03E8 \xB3");
}

}  // namespace
}  // namespace nodes_test

// The board type and drop-file pickers, called as the field loop calls them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "config/pickers.h"
#include "config_fixture.h"

namespace {

using namespace config_test;

// Fills the cells of rows top..bottom, columns left..right with a pattern that no screen
// of the test library draws.
void Paint(Session& session, int top, int left, int bottom, int right) {
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) session.PutText(std::string(1, static_cast<char>('a' + (r + c) % 26)), r, c, 0x1e);
}

TEST(PickBoardType, TableOfCases) {
  struct Case {
    std::string typed;  // setting 5 as the field hands it over (20 wide)
    std::string board, drop, node_id;
  };
  const std::string kOld5 = "typed               ";
  const std::vector<Case> cases = {
      {"1", "Wildcat", "DOOR.SYS", "WCNODEID"},
      {"2", "Wildcat", "CALLINFO.BBS", "OLDNODE"},
      {"3", "PCBoard", "DOOR.SYS", "PCBNODE"},
      {"7", "Remote Access", "DORINFO1.DEF", "OLDNODE"},
      {"  9", "T.A.G.", "DORINFO1.DEF", "OLDNODE"},
      {"1 7", "Powerboard", "DOOR.SYS", "OLDNODE"},
      {"18", "Renegade", "DOOR.SYS", "OLDNODE"},
      {"1x8", "Wildcat", "DOOR.SYS", "WCNODEID"},
      {"19", "19", "OLD.DRP", "OLDNODE"},
      {"0", "0", "OLD.DRP", "OLDNODE"},
      {"-3", "-3", "OLD.DRP", "OLDNODE"},
      {"- 3", "- 3", "OLD.DRP", "OLDNODE"},
      {"Wildcat", "Wildcat", "OLD.DRP", "OLDNODE"},
      {"", "", "OLD.DRP", "OLDNODE"},
      {"99999999999999999999", "99999999999999999999", "OLD.DRP", "OLDNODE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("setting 5: \"" + c.typed + "\"");
    CurrentTempFolder dir;
    Session session;
    std::string typed = c.typed;
    typed.resize(20, ' ');
    session.Config()[5] = typed;
    session.Config()[6] = "OLD.DRP";
    session.Config()[10] = "OLDNODE";
    Paint(session, 6, 20, 11, 60);
    const platform::ScreenImage before = session.Screen();
    platform::KeyCode key = services::key::kEnter;
    session.PickBoardType(key);
    EXPECT_EQ(key, services::key::kEnter);
    const bool picked = c.board != c.typed;
    EXPECT_EQ(session.Config()[5], picked ? c.board : typed);  // a pick leaves no trailing blanks
    EXPECT_EQ(session.Config()[6], c.drop);
    EXPECT_EQ(session.Config()[10], c.node_id);
    // Redrawn 20 wide in bright white on black; nothing beside it touched.
    std::string shown = c.board;
    shown.resize(20, ' ');
    const platform::ScreenImage& screen = session.Screen();
    EXPECT_EQ(TextAt(screen, 6, 28, 20), shown);
    for (int col = 28; col < 48; ++col) EXPECT_EQ(AttrAt(screen, 6, col), 0x0f) << col;
    EXPECT_EQ(AttrAt(screen, 6, 27), 0x1e);
    EXPECT_EQ(AttrAt(screen, 6, 48), 0x1e);
    // Settings 6 and 10 are not redrawn.
    for (int row = 7; row <= 11; ++row)
      EXPECT_EQ(TextAt(screen, row, 20, 41), TextAt(before, row, 20, 41)) << row;
    // Picking a board never shows the drop-file note, even for a DORINFO board.
    EXPECT_EQ(session.memory.key_waits, 0);
  }
}

TEST(PickDropFile, TableOfCases) {
  struct Case {
    std::string typed;  // setting 6, 12 wide
    std::string drop;
    bool note;
  };
  const std::vector<Case> cases = {
      {"1", "DOOR.SYS", false},      {"2", "CALLINFO.BBS", false}, {"3x", "SFDOORS.DAT", false},
      {"4", "DORINFO1.DEF", true},   {"5", "CHAIN.TXT", false},    {"7", "7           ", false},
      {"0", "0           ", false},  {"A", "A           ", false}, {" 3", " 3          ", false},
      {"DORINFO2.DEF", "DORINFO2.DEF", true},
      {"DORINF", "DORINF      ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("setting 6: \"" + c.typed + "\"");
    CurrentTempFolder dir;
    WriteTestScreenLibrary(dir.path());
    Session session;
    session.Keys({'z'});
    std::string typed = c.typed;
    typed.resize(12, ' ');
    session.Config()[6] = typed;
    Paint(session, 7, 20, 11, 79);
    const platform::ScreenImage before = session.Screen();
    platform::KeyCode key = services::key::kDown;
    session.PickDropFile(key);
    EXPECT_EQ(key, services::key::kDown);
    EXPECT_EQ(session.Config()[6], c.drop);
    std::string shown = c.drop;
    shown.resize(12, ' ');
    const platform::ScreenImage& after = session.Screen();
    EXPECT_EQ(TextAt(after, 7, 28, 12), shown);
    EXPECT_EQ(AttrAt(after, 7, 28), 0x0f);
    EXPECT_EQ(AttrAt(after, 7, 40), 0x1e);
    if (c.note) {
      // The note showed in its window while the key was awaited, and the window is back.
      ASSERT_EQ(session.memory.key_waits, 1);
      ASSERT_FALSE(session.pictures.empty());
      EXPECT_EQ(TextAt(session.pictures.back(), 8, 42, 3), "S67");
      EXPECT_TRUE(session.memory.keys.empty());
    } else {
      EXPECT_EQ(session.memory.key_waits, 0);
    }
    for (int r = 7; r <= 11; ++r)
      for (int col = r == 7 ? 40 : 20; col <= 79; ++col) {
        const std::size_t i = static_cast<std::size_t>((r - 1) * 80 + col - 1);
        EXPECT_EQ(after.cells[i].ch, before.cells[i].ch) << r << "," << col;
        EXPECT_EQ(after.cells[i].attr, before.cells[i].attr) << r << "," << col;
      }
  }
}

TEST(ShowDropFileNote, TypeAheadIsThrownAwayAndTheWindowRestored) {
  CurrentTempFolder dir;
  WriteTestScreenLibrary(dir.path());
  Session session;
  session.memory.typeahead = {'a', 'b'};
  session.Keys({'k', 'l'});
  Paint(session, 1, 1, 25, 80);
  const platform::ScreenImage before = session.Screen();
  session.ShowDropFileNote();
  EXPECT_EQ(session.memory.keys.size(), 1u);  // only 'k' was taken
  const platform::ScreenImage& after = session.Screen();
  for (std::size_t i = 0; i < after.cells.size(); ++i) {
    EXPECT_EQ(after.cells[i].ch, before.cells[i].ch) << i;
    EXPECT_EQ(after.cells[i].attr, before.cells[i].attr) << i;
  }
}

}  // namespace

// The setup field loop driven with scripted keys on the in-memory screen, with a test
// screen library whose screens draw their own numbers ("S52" in the help area).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/setup_loop.h"
#include "support.h"

namespace {

using namespace config_test;
using config::Config;
namespace key = services::key;

constexpr platform::KeyCode kCtrlA = 1;

// Screen row of setting s.
int RowOf(int s) { return s <= 11 ? s + 1 : s + 2; }

std::string HelpOf(int s) { return MarkOf(51 + s); }

constexpr std::size_t kWidths[14] = {40, 40, 1, 1, 20, 12, 40, 40, 50, 20, 40, 2, 2, 2};

struct LoopTest : ::testing::Test {
  TempFolder dir;
  Session session;

  LoopTest() { WriteTestScreenLibrary(dir.path()); }

  Outcome Run() { return RunUntilStop([] { config::RunSetup(); }); }

  // The setting being edited at each key request, from the help shown and the cursor row.
  std::vector<int> SettingsAsked() const {
    std::vector<int> out;
    for (const KeyMoment& m : session.moments) {
      int found = 0;
      for (int s = 1; s <= 14; ++s)
        if (m.help == HelpOf(s) && m.cursor_row == RowOf(s)) found = s;
      out.push_back(found);
    }
    return out;
  }

  bool SomePictureShows(const std::string& text, int row, int column) const {
    for (const platform::ScreenImage& p : session.pictures)
      if (TextAt(p, row, column, static_cast<int>(text.size())) == text) return true;
    return false;
  }
};

TEST_F(LoopTest, StartsWithTheNoticeWhenThereIsNoFile) {
  const Outcome out = Run();
  EXPECT_FALSE(out.ended);
  const std::string notice = " Configuration File Not Found, Editing New File ";
  bool shown = false;
  for (const platform::ScreenImage& p : session.pictures)
    if (TextAt(p, 20, 16, 48) == notice && AttrAt(p, 20, 16) == 0x4f && AttrAt(p, 20, 63) == 0x4f) shown = true;
  EXPECT_TRUE(shown);
  EXPECT_EQ(session.memory.ticks_waited, 54u);
  const platform::ScreenImage& now = services::Screen();
  EXPECT_EQ(TextAt(now, 20, 16, 48), std::string(48, ' '));
  for (int c = 16; c <= 63; ++c) EXPECT_EQ(AttrAt(now, 20, c), 0x0f) << c;
  EXPECT_EQ(TextAt(now, 1, 1, 3), "S51");
  ASSERT_EQ(SettingsAsked(), std::vector<int>({1}));
  // Setting 1 is edited: 40 blanks in white on blue.
  EXPECT_EQ(TextAt(now, 2, 28, 40), std::string(40, ' '));
  EXPECT_EQ(AttrAt(now, 2, 28), 31);
  EXPECT_EQ(AttrAt(now, 2, 67), 31);
  EXPECT_EQ(AttrAt(now, 2, 68), 0x07);
}

TEST_F(LoopTest, StartsWithTheStoredValuesUnfilledInTheirColours) {
  std::vector<std::string> lines;
  for (int n = 1; n <= 14; ++n) lines.push_back("v" + std::to_string(n));
  lines[3] = "LOG";
  lines[8] = std::string(70, '9');  // setting 9, 50 wide
  std::string bytes;
  for (const std::string& l : lines) bytes += l + "\r\n";
  WriteBytes("BRIMVALE.CFG", bytes);
  Run();
  EXPECT_EQ(session.memory.ticks_waited, 0u);
  const platform::ScreenImage& now = services::Screen();
  for (int s = 2; s <= 14; ++s) {
    SCOPED_TRACE("setting " + std::to_string(s));
    // Only what fits the field: setting 3 shows "v", setting 9 its first 50 characters.
    const std::string want = s == 4 ? "Y" : lines[static_cast<std::size_t>(s - 1)].substr(0, kWidths[s - 1]);
    const int len = static_cast<int>(want.size());
    EXPECT_EQ(TextAt(now, RowOf(s), 28, len), want);
    EXPECT_EQ(AttrAt(now, RowOf(s), 28), s == 11 ? 0x4f : 0x0f);
    // Not filled, and never past the field.
    EXPECT_EQ(TextAt(now, RowOf(s), 28 + len, 1), " ");
    EXPECT_EQ(AttrAt(now, RowOf(s), 28 + len), 0x07);
  }
  EXPECT_EQ(TextAt(now, 13, 1, 80), std::string(80, ' '));
}

TEST_F(LoopTest, MovesWithWrapAround) {
  session.Keys({key::kUp, key::kDown, key::kUp, key::kEnter, key::kDown, key::kUp});
  Run();
  EXPECT_EQ(SettingsAsked(), std::vector<int>({1, 14, 1, 14, 1, 2, 1}));
}

TEST_F(LoopTest, DownVisitsEverySettingInOrder) {
  // A node table in place, so that leaving setting 11 goes on to setting 12.
  WriteBytes("DOORINFO.DAT", std::string(250 * 46, ' '));
  for (int i = 0; i < 14; ++i) session.Keys({key::kDown});
  Run();
  EXPECT_EQ(SettingsAsked(), std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 1}));
  const platform::ScreenImage& now = services::Screen();
  // Every field was edited over its whole width and is left in its resting colour.
  for (int s = 2; s <= 14; ++s) {
    const int width = static_cast<int>(kWidths[s - 1]);
    EXPECT_EQ(services::TrimText(Config()[s]), "") << s;
    EXPECT_EQ(AttrAt(now, RowOf(s), 28 + width - 1), s == 11 ? 0x4f : 0x0f) << s;
    EXPECT_EQ(AttrAt(now, RowOf(s), 28 + width), 0x07) << s;
  }
}

// The after-edit rule runs only on Enter, Escape, Up and Down; every other key that ends the
// edit brings a new pass on the same setting.
TEST_F(LoopTest, RuleRunsOnlyOnTheFourKeys) {
  struct Case {
    platform::KeyCode exit_key;
    bool rule_runs;
    int next;  // setting edited next; 0: the exit question
  };
  const std::vector<Case> cases = {
      {key::kEnter, true, 6}, {key::kDown, true, 6},  {key::kUp, true, 4},    {key::kEscape, true, 0},
      {key::kTab, false, 5},  {key::kPgUp, false, 5}, {key::kF1, false, 5},   {-68 /* F10 */, false, 5},
      {key::kPgDn, false, 5}, {kCtrlA, false, 5},     {-30 /* Alt+A */, false, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("exit key " + std::to_string(c.exit_key));
    TempFolder folder;
    WriteTestScreenLibrary(folder.path());
    Session s;
    s.Keys({key::kDown, key::kDown, key::kDown, key::kDown, '3', c.exit_key});
    RunUntilStop([] { config::RunSetup(); });
    ASSERT_EQ(s.moments.size(), 7u);
    const KeyMoment& after = s.moments.back();
    if (c.next == 0) {
      EXPECT_EQ(after.help, "S75");
    } else {
      EXPECT_EQ(after.help, HelpOf(c.next));
      EXPECT_EQ(after.cursor_row, RowOf(c.next));
    }
    if (c.rule_runs) {
      EXPECT_EQ(Config()[5], "PCBoard");
      EXPECT_EQ(services::TrimText(Config()[6]), "DOOR.SYS");
      EXPECT_EQ(Config()[10], "PCBNODE");
      EXPECT_EQ(TextAt(after.screen, 6, 28, 20), "PCBoard             ");
    } else {
      EXPECT_EQ(Config()[5], "3" + std::string(19, ' '));
      EXPECT_EQ(Config()[6], "");
      EXPECT_EQ(TextAt(after.screen, 6, 28, 20), "3" + std::string(19, ' '));
    }
  }
}

// The key that ended the edit is the next pass's entry mode: Ctrl+A resumes the edit with
// the cursor where it was, Tab starts afresh at the first position.
TEST_F(LoopTest, NewPassGetsTheExitKeyAsEntryMode) {
  session.Keys({'A', kCtrlA, 'B', key::kTab, 'C', key::kEnter});
  Run();
  EXPECT_EQ(SettingsAsked(), std::vector<int>({1, 1, 1, 1, 1, 1, 2}));
  EXPECT_EQ(Config()[1], "CB" + std::string(38, ' '));
}

TEST_F(LoopTest, OneCharacterSettingsEndOnTheirCharacter) {
  session.Keys({key::kDown, key::kDown, 'x', 'q', key::kEnter, 'y', key::kDown});
  Run();
  EXPECT_EQ(SettingsAsked(), std::vector<int>({1, 2, 3, 3, 3, 4, 4, 5}));
  EXPECT_EQ(Config()[3], "Q");
  EXPECT_EQ(Config()[4], "Y");
}

TEST_F(LoopTest, SettingEightTakesItsDefaultFromSettingSeven) {
  struct Case {
    std::string stored8;  // line 8 of the file
    platform::KeyCode exit_key;
    std::string typed7;
    std::string want8;  // setting 8 as the next pass shows it (trailing blanks cut)
  };
  const std::vector<Case> cases = {
      {"", key::kEnter, "GAME.EXE", "GAME."},
      {"", key::kDown, "A.B.C", "A."},
      {"", key::kEnter, "NODOT", ""},
      {"KEEP", key::kEnter, "GAME.EXE", "KEEP"},
      {"", key::kTab, "GAME.EXE", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed7 + " / " + c.stored8 + " / " + std::to_string(c.exit_key));
    TempFolder folder;
    WriteTestScreenLibrary(folder.path());
    WriteBytes("BRIMVALE.CFG", CrLfLines({"", "", "", "", "", "", "", c.stored8}));
    Session s;
    for (int i = 0; i < 6; ++i) s.Keys({key::kDown});
    for (char ch : c.typed7) s.Keys({static_cast<platform::KeyCode>(ch)});
    s.Keys({c.exit_key});
    if (c.exit_key != key::kTab) s.Keys({key::kUp});
    RunUntilStop([] { config::RunSetup(); });
    std::string got = services::TrimText(Config()[8]);
    EXPECT_EQ(got, c.want8);
    if (c.exit_key != key::kTab) {
      // Shown when setting 8 is edited.
      ASSERT_GE(s.moments.size(), 2u);
      const KeyMoment& at8 = s.moments[s.moments.size() - 2];
      EXPECT_EQ(at8.cursor_row, 9);
      EXPECT_EQ(TextAt(at8.screen, 9, 28, static_cast<int>(c.want8.size()) + 1), c.want8 + " ");
    }
  }
}

TEST_F(LoopTest, ExitQuestionIgnoresOtherKeysAndEscapeGoesBack) {
  session.Keys({key::kDown, key::kEscape, 'x', key::kF1, key::kEnter, 'q', key::kUp, key::kEscape});
  const Outcome out = Run();
  EXPECT_FALSE(out.ended);
  EXPECT_EQ(SettingsAsked(), std::vector<int>({1, 2, 0, 0, 0, 0, 0, 0, 2}));
  for (std::size_t i = 2; i < 8; ++i) EXPECT_EQ(session.moments[i].help, "S75") << i;
  EXPECT_FALSE(fs::exists("BRIMVALE.CFG"));
}

TEST_F(LoopTest, NoLeavesWithoutWriting) {
  for (platform::KeyCode answer : {platform::KeyCode{'N'}, platform::KeyCode{'n'}}) {
    TempFolder folder;
    WriteTestScreenLibrary(folder.path());
    Session s;
    s.Keys({'A', key::kEscape, answer});
    const Outcome out = RunUntilStop([] { config::RunSetup(); });
    EXPECT_TRUE(out.ended);
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.message, "");
    EXPECT_FALSE(fs::exists("BRIMVALE.CFG"));
    const platform::ScreenImage& now = services::Screen();
    for (const platform::Cell& cell : now.cells) {
      EXPECT_EQ(cell.ch, ' ');
      EXPECT_EQ(cell.attr, 0x07);
    }
    EXPECT_EQ(now.cursor_row, 1);
    EXPECT_EQ(now.cursor_col, 1);
  }
}

TEST_F(LoopTest, YesSavesShowsTheNoteAndEnds) {
  for (platform::KeyCode answer : {platform::KeyCode{'Y'}, platform::KeyCode{'y'}}) {
    TempFolder folder;
    WriteTestScreenLibrary(folder.path());
    WriteBytes("BRIMVALE.CFG", CrLfLines({"old one", "old two"}));
    Session s;
    s.Keys({'N', 'e', 'w', key::kEscape, answer});
    const Outcome out = RunUntilStop([] { config::RunSetup(); });
    EXPECT_TRUE(out.ended);
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.message, "");
    EXPECT_EQ(ReadBytes("BRIMVALE.CFG"),
              CrLfLines({"New one", "old two", "", "NOLOG", "", "", "", "", "", "", "", "", "", ""}));
    bool note = false;
    for (const platform::ScreenImage& p : s.pictures)
      if (TextAt(p, 21, 27, 27) == "Configuration file written." && AttrAt(p, 21, 27) == 0x07 &&
          TextAt(p, 19, 4, 3) == "S76")
        note = true;
    EXPECT_TRUE(note);
    EXPECT_EQ(s.memory.ticks_waited, 54u);
    const platform::ScreenImage& now = services::Screen();
    EXPECT_EQ(TextAt(now, 1, 1, 3), "S73");
    EXPECT_EQ(TextAt(now, 21, 1, 80), std::string(80, ' '));
  }
}

TEST_F(LoopTest, EscapeOnSettingFiveRunsThePickerBeforeTheQuestion) {
  session.Keys({key::kDown, key::kDown, key::kDown, key::kDown, '3', key::kEscape, 'Y'});
  const Outcome out = Run();
  ASSERT_TRUE(out.ended);
  const KeyMoment& asked = session.moments[6];
  EXPECT_EQ(asked.help, "S75");
  EXPECT_EQ(TextAt(asked.screen, 6, 28, 20), "PCBoard             ");
  EXPECT_EQ(ReadBytes("BRIMVALE.CFG"),
            CrLfLines({"", "", "", "NOLOG", "PCBoard", "DOOR.SYS", "", "", "", "PCBNODE", "", "", "", ""}));
}

TEST_F(LoopTest, DorinfoInSettingSixShowsTheNoteThenMovesOn) {
  session.Keys({key::kDown, key::kDown, key::kDown, key::kDown, key::kDown, '4', key::kEnter, 'z'});
  Run();
  ASSERT_EQ(session.moments.size(), 9u);
  const KeyMoment& note = session.moments[7];
  EXPECT_EQ(TextAt(note.screen, 8, 42, 3), "S67");
  EXPECT_EQ(TextAt(note.screen, 7, 28, 12), "DORINFO1.DEF");
  EXPECT_EQ(SettingsAsked().back(), 7);
  EXPECT_EQ(TextAt(services::Screen(), 8, 42, 3), "   ");
  EXPECT_EQ(Config()[6], "DORINFO1.DEF");
}

// A setting longer than its field (a file edited by hand) is cut to the field's width when
// the field is first edited, and saved whole when it is not.
TEST_F(LoopTest, OverLongSettingIsCutOnlyWhenEdited) {
  const std::string long1(60, 'a'), long9(70, 'b');
  WriteBytes("BRIMVALE.CFG", CrLfLines({long1, "", "", "", "", "", "", "", long9}));
  session.Keys({key::kEnter, key::kEscape, 'Y'});
  Run();
  const KeyMoment& at1 = session.moments[0];
  EXPECT_EQ(TextAt(at1.screen, 2, 28, 41), std::string(40, 'a') + " ");
  EXPECT_EQ(TextAt(at1.screen, 10, 28, 51), std::string(50, 'b') + " ");
  EXPECT_EQ(TextAt(at1.screen, 3, 1, 80), std::string(80, ' '));
  EXPECT_EQ(ReadBytes("BRIMVALE.CFG"),
            CrLfLines({std::string(40, 'a'), "", "", "NOLOG", "", "", "", "", long9, "", "", "", "", ""}));
}

TEST_F(LoopTest, FailedSaveLeavesTheSavingNoticeAndSaysWhy) {
  fs::create_directory("BRIMVALE.CFG");
  session.Keys({key::kEscape, 'Y'});
  const Outcome out = Run();
  ASSERT_TRUE(out.ended);
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.message.rfind("bh_setup: configuration not saved: ", 0), 0u) << out.message;
  EXPECT_FALSE(SomePictureShows("Configuration file written.", 21, 27));
  EXPECT_EQ(TextAt(services::Screen(), 19, 4, 3), "S76");
  EXPECT_TRUE(fs::is_directory("BRIMVALE.CFG"));
}

}  // namespace

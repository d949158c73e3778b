// The setup field loop driven with scripted keys on the in-memory screen, with a test
// screen library whose screens draw their own numbers ("S52" in the help area).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "config/setup_loop.h"
#include "config_fixture.h"

namespace {

using namespace config_test;

namespace key = services::key;

using platform::key::kCtrlA;

// Screen row of setting s.
int RowOf(int s) { return s <= 11 ? s + 1 : s + 2; }

std::string HelpOf(int s) { return MarkOf(51 + s); }

constexpr std::size_t kWidths[14] = {40, 40, 1, 1, 20, 12, 40, 40, 50, 20, 40, 2, 2, 2};

struct LoopTest : ::testing::Test {
  CurrentTempFolder dir;
  Session session;

  LoopTest() { WriteTestScreenLibrary(dir.path()); }

  Outcome Run() { return session.RunSetup(); }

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
  const platform::ScreenImage& now = session.Screen();
  EXPECT_EQ(TextAt(now, 20, 16, 48), std::string(48, ' '));
  for (int c = 16; c <= 63; ++c) EXPECT_EQ(AttrAt(now, 20, c), 0x0f) << c;
  EXPECT_EQ(TextAt(now, 1, 1, 3), "S51");
  // Every other setting is empty and shown empty; setting 4 is neither Y nor N.
  for (int s = 2; s <= 14; ++s) {
    EXPECT_EQ(session.Config()[s], "") << s;
    EXPECT_EQ(TextAt(now, RowOf(s), 28, static_cast<int>(kWidths[s - 1])), std::string(kWidths[s - 1], ' ')) << s;
  }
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
  WriteFileBytes("BRIMVALE.CFG", bytes);
  Run();
  EXPECT_EQ(session.memory.ticks_waited, 0u);
  const platform::ScreenImage& now = session.Screen();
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
  WriteFileBytes("DOORINFO.DAT", std::string(250 * 46, ' '));
  for (int i = 0; i < 14; ++i) session.Keys({key::kDown});
  Run();
  EXPECT_EQ(SettingsAsked(), std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 1}));
  const platform::ScreenImage& now = session.Screen();
  // Every field was edited over its whole width and is left in its resting colour.
  for (int s = 2; s <= 14; ++s) {
    const int width = static_cast<int>(kWidths[s - 1]);
    EXPECT_EQ(services::TrimText(session.Config()[s]), "") << s;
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
      {key::kTab, false, 5},  {key::kPgUp, false, 5}, {key::kF1, false, 5},   {key::kF10, false, 5},
      {key::kPgDn, false, 5}, {kCtrlA, false, 5},     {key::kAltA, false, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("exit key " + std::to_string(c.exit_key));
    CurrentTempFolder folder;
    WriteTestScreenLibrary(folder.path());
    Session s;
    s.Keys({key::kDown, key::kDown, key::kDown, key::kDown, '3', c.exit_key});
    s.RunSetup();
    ASSERT_EQ(s.moments.size(), 7u);
    const KeyMoment& after = s.moments.back();
    if (c.next == 0) {
      EXPECT_EQ(after.help, "S75");
    } else {
      EXPECT_EQ(after.help, HelpOf(c.next));
      EXPECT_EQ(after.cursor_row, RowOf(c.next));
    }
    if (c.rule_runs) {
      EXPECT_EQ(s.Config()[5], "PCBoard");
      EXPECT_EQ(services::TrimText(s.Config()[6]), "DOOR.SYS");
      EXPECT_EQ(s.Config()[10], "PCBNODE");
      EXPECT_EQ(TextAt(after.screen, 6, 28, 20), "PCBoard             ");
    } else {
      EXPECT_EQ(s.Config()[5], "3" + std::string(19, ' '));
      EXPECT_EQ(s.Config()[6], "");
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
  EXPECT_EQ(session.Config()[1], "CB" + std::string(38, ' '));
}

TEST_F(LoopTest, OneCharacterSettingsEndOnTheirCharacter) {
  session.Keys({key::kDown, key::kDown, 'x', 'q', key::kEnter, 'y', key::kDown});
  Run();
  EXPECT_EQ(SettingsAsked(), std::vector<int>({1, 2, 3, 3, 3, 4, 4, 5}));
  EXPECT_EQ(session.Config()[3], "Q");
  EXPECT_EQ(session.Config()[4], "Y");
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
      {"", key::kEscape, "GAME.EXE", "GAME."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed7 + " / " + c.stored8 + " / " + std::to_string(c.exit_key));
    CurrentTempFolder folder;
    WriteTestScreenLibrary(folder.path());
    WriteFileBytes("BRIMVALE.CFG", CrLfLines({"", "", "", "", "", "", "", c.stored8}));
    Session s;
    for (int i = 0; i < 6; ++i) s.Keys({key::kDown});
    for (char ch : c.typed7) s.Keys({static_cast<platform::KeyCode>(ch)});
    s.Keys({c.exit_key});
    const bool moves = c.exit_key == key::kEnter || c.exit_key == key::kDown;
    if (moves) s.Keys({key::kUp});
    s.RunSetup();
    std::string got = services::TrimText(s.Config()[8]);
    EXPECT_EQ(got, c.want8);
    // Escape runs the rule before the exit question comes up.
    if (c.exit_key == key::kEscape) {
      EXPECT_EQ(s.moments.back().help, "S75");
      // Setting 8 is not redrawn by the rule.
      EXPECT_EQ(TextAt(s.moments.back().screen, 9, 28, 6), "      ");
    }
    if (moves) {
      // Shown when setting 8 is edited.
      ASSERT_GE(s.moments.size(), 2u);
      const KeyMoment& at8 = s.moments[s.moments.size() - 2];
      EXPECT_EQ(at8.cursor_row, 9);
      EXPECT_EQ(TextAt(at8.screen, 9, 28, static_cast<int>(c.want8.size()) + 1), c.want8 + " ");
    }
  }
}

// The text of the note on the last rows of the help area, and whether it is in 15 on 4.
std::string NoteText(const platform::ScreenImage& p, int row) { return services::TrimText(TextAt(p, row, 4, 74)); }

bool NoteColoured(const platform::ScreenImage& p, int row) {
  const std::string text = TextAt(p, row, 4, 74);
  const std::size_t first = text.find_first_not_of(' ');
  return first != std::string::npos && AttrAt(p, row, 4 + static_cast<int>(first)) == 0x4f;
}

// Setting 7 saved as LOG or NOLOG would make the next load take the file for an older one:
// it is refused where it would be saved. Typed, it is left like any other setting (Enter,
// Down, Up and Escape move as ever); Y at the exit question goes back to it with a note.
TEST_F(LoopTest, SettingSevenOfLogOrNologIsRefusedWhereItWouldBeSaved) {
  struct Case {
    std::string typed;
    platform::KeyCode leave;
    bool refused;
  };
  const std::vector<Case> cases = {
      {"log", key::kEnter, true},   {" NOLOG", key::kEscape, true}, {"Log", key::kDown, true},
      {"nolog", key::kUp, true},    {"LOGS", key::kEnter, false},   {"LOG.TXT", key::kEnter, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    CurrentTempFolder folder;
    WriteTestScreenLibrary(folder.path());
    Session s;
    for (int i = 0; i < 6; ++i) s.Keys({key::kDown});
    s.Type(c.typed);
    s.Keys({c.leave});
    const std::size_t after = s.memory.keys.size();
    if (c.leave != key::kEscape) s.Keys({key::kEscape});
    s.Keys({'Y'});
    const std::size_t at_y = s.memory.keys.size();
    if (c.refused) {
      s.Type("SCORES.TXT");
      s.Keys({key::kEnter, key::kEscape, 'Y'});
    }
    const Outcome out = s.RunSetup();
    ASSERT_TRUE(out.ended);
    ASSERT_GT(s.moments.size(), c.refused ? at_y : after);
    // The key that left setting 7 moved as for any other setting.
    const KeyMoment& next = s.moments[after];
    const std::string want_help = c.leave == key::kEnter || c.leave == key::kDown ? "S59"
                                  : c.leave == key::kUp                           ? "S57"
                                                                                  : "S75";
    EXPECT_EQ(next.help, want_help);
    if (c.refused) {
      // Y at the exit question: back to setting 7 with the note, nothing saved yet.
      const KeyMoment& at7 = s.moments[at_y];
      EXPECT_EQ(at7.help, "S58");
      EXPECT_EQ(at7.cursor_row, 8);
      EXPECT_EQ(NoteText(at7.screen, 21), "Setting 7 cannot be LOG or NOLOG:");
      EXPECT_TRUE(NoteColoured(at7.screen, 21));
      EXPECT_NE(NoteText(at7.screen, 22).find("older layout"), std::string::npos);
      // Gone with the next help text.
      EXPECT_EQ(NoteText(s.moments[at_y + 11].screen, 21), "");
      EXPECT_EQ(TextAt(s.moments[at_y + 11].screen, 18, 4, 3), "S59");
    }
    const std::string saved = ReadFileBytes("BRIMVALE.CFG").value_or("");
    config::DoorConfig back;
    ASSERT_TRUE(s.LoadConfig(back));
    EXPECT_FALSE(config::SavesAsOlderLayout(back));
    if (c.refused) {
      EXPECT_EQ(back[7], "SCORES.TXT");
      EXPECT_EQ(back[8], "SCORES.");
    }
  }
}

// A file whose line 7 reads "LOG " (the current layout: not an older file) must not trap the
// sysop in setting 7: Escape reaches the exit question, and N leaves without saving.
TEST_F(LoopTest, SettingSevenOfLogNeverKeepsTheSysopFromLeaving) {
  const std::string file = CrLfLines({"Board", "Sysop", "Y", "LOG", "PCBoard", "DOOR.SYS", "LOG ", "", "", "", "", "1",
                                      "2", "3"});
  WriteFileBytes("BRIMVALE.CFG", file);
  for (int i = 0; i < 6; ++i) session.Keys({key::kDown});
  session.Keys({key::kEscape, 'N'});
  const Outcome out = Run();
  ASSERT_TRUE(out.ended);
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(session.moments.back().help, "S75");
  EXPECT_EQ(ReadFileBytes("BRIMVALE.CFG"), file);
}

// A setting 7 of LOG or NOLOG that was never typed (an older file's eighth line): Y at the
// exit question goes to setting 7 with the note instead of saving.
TEST_F(LoopTest, OlderFileWhoseSettingSevenIsLogGoesToItInsteadOfSaving) {
  const std::string older =
      CrLfLines({"o1", "3", "Board", "Sysop", "DOOR.SYS", "o6", "LOG", "nolog", "o9", "Wildcat", "Hi", "1", "2", "3"});
  WriteFileBytes("BRIMVALE.CFG", older);
  session.Keys({key::kEscape, 'Y'});
  session.Type("SCORES.TXT");
  session.Keys({key::kEnter, key::kEscape, 'Y'});
  const Outcome out = Run();
  ASSERT_TRUE(out.ended);
  ASSERT_GE(session.moments.size(), 3u);
  const KeyMoment& at7 = session.moments[2];
  EXPECT_EQ(at7.help, "S58");
  EXPECT_EQ(at7.cursor_row, 8);
  EXPECT_EQ(NoteText(at7.screen, 21), "Setting 7 cannot be LOG or NOLOG:");
  EXPECT_EQ(TextAt(at7.screen, 19, 4, 3), "   ");  // not the saving notice
  EXPECT_EQ(ReadFileBytes("BRIMVALE.CFG"),
            CrLfLines({"Board", "Sysop", "3", "LOG", "Wildcat", "DOOR.SYS", "SCORES.TXT", "O9", "Hi", "", "", "1", "2",
                       "3"}));
}

// A configuration that cannot be saved is told at start-up, before anything is edited, and
// stays until a key is pressed.
TEST_F(LoopTest, StartupSaysWhenTheFileCannotBeSaved) {
  WriteFileBytes("BRIMVALE.CFG", CrLfLines({"Big Board"}), 0444);
  session.Keys({'x', key::kEscape, 'Y'});
  const Outcome out = Run();
  ASSERT_TRUE(out.ended);
  ASSERT_GE(session.moments.size(), 2u);
  const KeyMoment& first = session.moments[0];
  EXPECT_EQ(TextAt(first.screen, 2, 28, 9), "Big Board");  // the values are shown
  EXPECT_EQ(NoteText(first.screen, 20), "Changes to BRIMVALE.CFG cannot be saved:");
  EXPECT_EQ(NoteText(first.screen, 21), "BRIMVALE.CFG: File is read-only");
  EXPECT_EQ(NoteText(first.screen, 22), "Press any key");
  EXPECT_TRUE(NoteColoured(first.screen, 20));
  EXPECT_EQ(TextAt(first.screen, 18, 4, 3), "   ");
  // The key only answers the note: editing starts in setting 1.
  EXPECT_EQ(session.moments[1].help, "S52");
  EXPECT_EQ(session.moments[1].cursor_row, 2);
  EXPECT_EQ(NoteText(session.moments[1].screen, 20), "");
  EXPECT_EQ(out.message, "bh_setup: configuration not saved: BRIMVALE.CFG: File is read-only");
  EXPECT_EQ(ReadFileBytes("BRIMVALE.CFG"), CrLfLines({"Big Board"}));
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
    CurrentTempFolder folder;
    WriteTestScreenLibrary(folder.path());
    Session s;
    s.Keys({'A', key::kEscape, answer});
    const Outcome out = s.RunSetup();
    EXPECT_TRUE(out.ended);
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.message, "");
    EXPECT_FALSE(fs::exists("BRIMVALE.CFG"));
    const platform::ScreenImage& now = s.Screen();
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
    CurrentTempFolder folder;
    WriteTestScreenLibrary(folder.path());
    WriteFileBytes("BRIMVALE.CFG", CrLfLines({"old one", "old two"}));
    Session s;
    s.Keys({'N', 'e', 'w', key::kEscape, answer});
    const Outcome out = s.RunSetup();
    EXPECT_TRUE(out.ended);
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.message, "");
    EXPECT_EQ(ReadFileBytes("BRIMVALE.CFG"),
              CrLfLines({"New one", "old two", "", "NOLOG", "", "", "", "", "", "", "", "", "", ""}));
    bool note = false;
    for (const platform::ScreenImage& p : s.pictures)
      if (TextAt(p, 21, 27, 27) == "Configuration file written." && AttrAt(p, 21, 27) == 0x07 &&
          TextAt(p, 19, 4, 3) == "S76")
        note = true;
    EXPECT_TRUE(note);
    EXPECT_EQ(s.memory.ticks_waited, 54u);
    const platform::ScreenImage& now = s.Screen();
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
  EXPECT_EQ(ReadFileBytes("BRIMVALE.CFG"),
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
  EXPECT_EQ(TextAt(session.Screen(), 8, 42, 3), "   ");
  EXPECT_EQ(session.Config()[6], "DORINFO1.DEF");
}

// A setting longer than its field (a file edited by hand) is cut to the field's width when
// the field is first edited, and saved whole when it is not.
TEST_F(LoopTest, OverLongSettingIsCutOnlyWhenEdited) {
  const std::string long1(60, 'a'), long9(70, 'b');
  WriteFileBytes("BRIMVALE.CFG", CrLfLines({long1, "", "", "", "", "", "", "", long9}));
  session.Keys({key::kEnter, key::kEscape, 'Y'});
  Run();
  const KeyMoment& at1 = session.moments[0];
  EXPECT_EQ(TextAt(at1.screen, 2, 28, 41), std::string(40, 'a') + " ");
  EXPECT_EQ(TextAt(at1.screen, 10, 28, 51), std::string(50, 'b') + " ");
  EXPECT_EQ(TextAt(at1.screen, 3, 1, 80), std::string(80, ' '));
  EXPECT_EQ(ReadFileBytes("BRIMVALE.CFG"),
            CrLfLines({std::string(40, 'a'), "", "", "NOLOG", "", "", "", "", long9, "", "", "", "", ""}));
}

TEST_F(LoopTest, FailedSaveLeavesTheSavingNoticeAndSaysWhy) {
  fs::create_directory("BRIMVALE.CFG");
  // The first key answers the start-up note that the file cannot be saved.
  session.Keys({'x', key::kEscape, 'Y'});
  const Outcome out = Run();
  ASSERT_FALSE(session.moments.empty());
  EXPECT_NE(TextAt(session.moments[0].screen, 21, 4, 74).find("BRIMVALE.CFG: Not a regular file"),
            std::string::npos);
  ASSERT_TRUE(out.ended);
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.message.rfind("bh_setup: configuration not saved: ", 0), 0u) << out.message;
  EXPECT_FALSE(SomePictureShows("Configuration file written.", 21, 27));
  EXPECT_EQ(TextAt(session.Screen(), 19, 4, 3), "S76");
  EXPECT_TRUE(fs::is_directory("BRIMVALE.CFG"));
}

// The flags of every row of the field table: "ab" typed into each field and left with Down.
TEST_F(LoopTest, EachFieldTakesWhatItsFlagsAllow) {
  // A node table in folder AB, so that leaving setting 11 with Down moves on.
  fs::create_directory("AB");
  WriteFileBytes("AB/DOORINFO.DAT", std::string(250 * 46, ' '));
  for (int s = 1; s <= 14; ++s) {
    session.Type("ab");
    session.Keys({key::kDown});
  }
  Run();
  // One-character fields take a character each and are edited again; numeric fields
  // ignore letters.
  const std::vector<std::string> want = {"ab", "ab", "B",  "B",     "ab", "AB", "AB",
                                         "AB", "ab", "AB", "AB\\", "",   "",   ""};
  for (int s = 1; s <= 14; ++s) EXPECT_EQ(services::TrimText(session.Config()[s]), want[static_cast<std::size_t>(s - 1)]) << s;
  EXPECT_EQ(SettingsAsked().back(), 1);
}

// Where the tail of a help-area screen is drawn: a different cell for each screen.
ScreenSpot TailOf(int screen) { return {18 + screen % 5, 10 + screen % 60}; }

// Screen 51 covers rows 17 to 23 with "#"; the help-area screens draw a tail besides their mark.
std::string FramedExtra(int screen) {
  if (screen == 51) {
    std::string out;
    for (int r = 17; r <= 23; ++r) out += DrawText(r, 1, std::string(80, '#'), 14, 1);
    return out;
  }
  if ((screen >= 52 && screen <= 65) || screen == 75 || screen == 76) {
    const ScreenSpot t = TailOf(screen);
    return DrawText(t.row, t.column, "T" + std::to_string(screen), 15, 0);
  }
  return {};
}

// Each help text, the exit question and the saving notice come on a blank help area
// (rows 18 to 22, columns 4 to 77), and nothing around it is touched.
TEST_F(LoopTest, HelpAreaIsBlankedBeforeEachScreenInIt) {
  WriteTestScreenLibrary(dir.path(), FramedExtra);
  WriteFileBytes("BRIMVALE.CFG", CrLfLines({"one"}));
  session.Keys({key::kDown, key::kEscape, key::kEscape, key::kUp, key::kUp, key::kEscape, 'Y'});
  const Outcome out = Run();
  ASSERT_TRUE(out.ended);

  // The help area as screen `screen` alone draws it, plus `more` at (row, column).
  auto expected = [](int screen, const std::string& more = "", int row = 0, int column = 0) {
    std::vector<std::string> area(5, std::string(74, ' '));
    auto put = [&](int r, int c, const std::string& text) { area[static_cast<std::size_t>(r - 18)].replace(static_cast<std::size_t>(c - 4), text.size(), text); };
    put(SpotOf(screen).row, SpotOf(screen).column, MarkOf(screen));
    put(TailOf(screen).row, TailOf(screen).column, "T" + std::to_string(screen));
    if (!more.empty()) put(row, column, more);
    return area;
  };
  auto check = [](const platform::ScreenImage& p, const std::vector<std::string>& want) {
    for (int r = 18; r <= 22; ++r) {
      EXPECT_EQ(TextAt(p, r, 4, 74), want[static_cast<std::size_t>(r - 18)]) << "row " << r;
      EXPECT_EQ(TextAt(p, r, 1, 3) + TextAt(p, r, 78, 3), "######") << "row " << r;
    }
    EXPECT_EQ(TextAt(p, 17, 1, 80), std::string(80, '#'));
    EXPECT_EQ(TextAt(p, 23, 1, 80), std::string(80, '#'));
  };

  const std::vector<int> shown = {52, 53, 75, 53, 52, 65, 75};
  ASSERT_EQ(session.moments.size(), shown.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE("key request " + std::to_string(i) + ", screen " + std::to_string(shown[i]));
    check(session.moments[i].screen, expected(shown[i]));
  }
  bool saved_note = false;
  const std::string written = "Configuration file written.";
  for (const platform::ScreenImage& p : session.pictures)
    if (TextAt(p, 21, 27, static_cast<int>(written.size())) == written) {
      saved_note = true;
      check(p, expected(76, written, 21, 27));
    }
  EXPECT_TRUE(saved_note);
}

// Row -1 in the list below: the DORINFO note was up when the key was asked for.
TEST_F(LoopTest, DorinfoNoteOnEveryExitFromSettingSixButNotOnABoardPick) {
  session.Keys({key::kDown, key::kDown, key::kDown, key::kDown, '6', key::kEnter});  // board 6: no note
  session.Keys({key::kEscape, 'z'});                // note, then the exit question
  session.Keys({key::kEscape, key::kDown, 'z'});    // back to 6; Down: note, then 7
  session.Keys({key::kUp, key::kUp, 'z'});          // back to 6; Up: note, then 5
  Run();
  std::vector<int> seen = SettingsAsked();
  for (std::size_t i = 0; i < seen.size(); ++i)
    if (TextAt(session.moments[i].screen, 8, 42, 3) == "S67") seen[i] = -1;
  EXPECT_EQ(seen, std::vector<int>({1, 2, 3, 4, 5, 5, 6, -1, 0, 6, -1, 7, 6, -1, 5}));
  ASSERT_GE(session.moments.size(), 8u);
  EXPECT_EQ(TextAt(session.moments[6].screen, 6, 28, 20), "QuickBBS            ");
  EXPECT_EQ(TextAt(session.moments[6].screen, 7, 28, 12), "DORINFO1.DEF");
  EXPECT_EQ(TextAt(session.Screen(), 8, 42, 3), "   ");
}

}  // namespace

namespace {

// A library that is empty, cut short or not a screen library at all is named as such at the
// start, on row 1 and in the line for standard error; nothing else runs.
TEST(LibraryAtStart, UnusableLibrariesAreNamedAsSuch) {
  std::map<int, std::string> screens;
  for (int n = 51; n <= 76; ++n) screens[n] = DrawText(1, 1, "S" + std::to_string(n), 15, 0);
  const std::string good = ScreenLibraryBytes(screens);
  std::string random(20000, '\0');
  for (std::size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 2654435761u) >> 13);
  std::map<int, std::string> other;
  other[1] = DrawText(1, 1, "another game", 15, 0);
  struct Case {
    const char* what;
    std::string bytes;
    std::string fault;  // empty: the run goes on
  };
  const Case cases[] = {
      {"whole", good, ""},
      {"empty", "", "it is empty"},
      {"cut short", good.substr(0, good.size() - 5), "it is cut short (screen 76 runs past its end)"},
      {"random bytes", random, "it is not a screen library"},
      {"no setup screen", ScreenLibraryBytes(other), "it is not a screen library of this game"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CurrentTempFolder folder;
    WriteFileBytes("BRIMVALE.SLB", c.bytes);
    Session s;
    s.Keys({key::kEscape, 'N'});
    const Outcome out = s.RunSetup();
    ASSERT_TRUE(out.ended);
    EXPECT_EQ(out.status, 0);
    if (c.fault.empty()) {
      EXPECT_EQ(out.message, "");
      continue;
    }
    EXPECT_EQ(out.message.rfind("bh_setup: BRIMVALE.SLB: " + c.fault, 0), 0u) << out.message;
    EXPECT_EQ(RowText(s.Screen(), 1).rfind("BRIMVALE.SLB cannot be used: " + c.fault, 0), 0u) << RowText(s.Screen(), 1);
    EXPECT_EQ(s.console.key_waits, 0);
    EXPECT_FALSE(fs::exists("BRIMVALE.CFG"));
  }
}

}  // namespace

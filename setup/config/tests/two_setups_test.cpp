// Two sysops, or a sysop and another program, on one game folder: who holds the game, what
// a run that only looks may do, and a save or node write after another program's change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config_fixture.h"
#include "platform/files/file_system.h"
#include "services/game_lock.h"

namespace {

using namespace config_test;
namespace key = services::key;

// Another run holding the game folder's lock, as a second bh_setup would see it.
struct OtherRun {
  platform::SysFile file;
  explicit OtherRun(const std::string& says) {
    file = platform::OpenPath(std::string(services::kLockFileName),
                              platform::kOpenRead | platform::kOpenWrite | platform::kOpenCreateNew)
               .file;
    platform::WriteAll(file, says.data(), says.size());
    EXPECT_FALSE(platform::Failed(platform::TryLock(file)));
  }
  ~OtherRun() { platform::Close(file); }
};

std::string NoteText(const platform::ScreenImage& p, int row) { return services::TrimText(TextAt(p, row, 4, 74)); }

const std::string kConfig = CrLfLines({"Board", "Sysop", "Y", "LOG", "PCBoard", "DOOR.SYS", "", "", "", "PCBNODE",
                                       "", "1", "2", "3"});

class TwoSetups : public ::testing::Test {
 protected:
  TwoSetups() {
    WriteTestScreenLibrary(dir_.path());
    WriteFileBytes("BRIMVALE.CFG", kConfig);
  }
  CurrentTempFolder dir_;
};

TEST_F(TwoSetups, AnotherRunHoldingTheGameIsToldAndTheSysopMayLookOrLeave) {
  OtherRun other("ada 4242 2026-12-13 09:30\n");
  struct Case {
    std::vector<platform::KeyCode> keys;
    bool looks;
  };
  for (const Case& c : {Case{{'q'}, false}, Case{{key::kEscape}, false}, Case{{'x', 'L', 'Z', key::kEscape, 'Y'}, true}}) {
    SCOPED_TRACE(c.keys.size());
    Session s;
    for (platform::KeyCode k : c.keys) s.Keys({k});
    if (c.looks) s.Keys({key::kEscape, 'N'});
    const Outcome out = s.RunSetup();
    ASSERT_TRUE(out.ended);
    EXPECT_EQ(out.status, 0);
    const KeyMoment& first = s.moments.front();
#ifndef _WIN32  // the holder keeps the file to itself there
    EXPECT_EQ(NoteText(first.screen, 21), "This game is being set up by ada (process 4242) since 2026-12-13 09:30.");
#endif
    EXPECT_NE(TextAt(first.screen, 24, 1, 80).find("L look without saving"), std::string::npos);
    if (c.looks) {
      // Y at the exit question saves nothing; the note says why, and row 24 is the
      // setup screen's again.
      const KeyMoment& after_y = s.moments[5];
      EXPECT_EQ(after_y.help, "S52");
      EXPECT_EQ(NoteText(after_y.screen, 21).rfind("Nothing is saved: ", 0), 0u) << NoteText(after_y.screen, 21);
      EXPECT_EQ(TextAt(after_y.screen, 24, 1, 80), TextAt(s.moments[2].screen, 24, 1, 80));
    }
    EXPECT_EQ(ReadFileBytes("BRIMVALE.CFG"), kConfig);
  }
}

TEST_F(TwoSetups, ARunThatLooksChangesNoNodeAndCreatesNoTable) {
  OtherRun other("ada 4242 2026-12-13 09:30\n");
  WriteFileBytes("DOORINFO.DAT", std::string(250 * 46, ' '));
  Session s;
  s.Keys({'L'});
  for (int i = 0; i < 10; ++i) s.Keys({key::kDown});
  s.Keys({key::kEnter, key::kEnter, '9', key::kEscape, key::kEscape});  // the editor, then leave it
  const Outcome out = s.RunSetup();
  EXPECT_FALSE(out.ended);
  bool told = false;
  for (const KeyMoment& m : s.moments) told = told || NoteText(m.screen, 21).find("Looking only") != std::string::npos;
  EXPECT_TRUE(told);
  EXPECT_EQ(ReadFileBytes("DOORINFO.DAT"), std::string(250 * 46, ' '));

  // No table: none is created.
  fs::remove("DOORINFO.DAT");
  Session t;
  t.Keys({'L'});
  for (int i = 0; i < 10; ++i) t.Keys({key::kDown});
  t.Keys({key::kEnter, 'Y'});
  t.RunSetup();
  EXPECT_FALSE(fs::exists("DOORINFO.DAT"));
  EXPECT_NE(NoteText(t.moments.back().screen, 22).find("Looking only"), std::string::npos);
}

// The lock goes with the run: a lock file a killed run left behind is free, and a run that
// held it leaves no lock file behind.
TEST_F(TwoSetups, ALockFileLeftBehindIsFreeAndARunLeavesNone) {
  WriteFileBytes(std::string(services::kLockFileName), "ada 4242 2026-12-13 09:30\n");
  Session s;
  s.Keys({key::kEscape, 'N'});
  const Outcome out = s.RunSetup();
  ASSERT_TRUE(out.ended);
  EXPECT_EQ(s.moments.front().help, "S52");  // straight to setting 1: nobody held it
  EXPECT_EQ(s.Program().lock.state, services::LockState::kHeld);
  s.Restart();  // the run's state goes, and its lock with it
  EXPECT_FALSE(fs::exists(std::string(services::kLockFileName)));
}

// BRIMVALE.CFG saved by another program while this run edits: Y asks before writing over
// it; N goes back to the settings.
TEST_F(TwoSetups, ASaveAsksBeforeWritingOverAnotherProgramsChange) {
  const std::string theirs = CrLfLines({"Their board"});
  for (platform::KeyCode answer : {platform::KeyCode{'N'}, platform::KeyCode{'y'}}) {
    SCOPED_TRACE(static_cast<char>(answer));
    WriteFileBytes("BRIMVALE.CFG", kConfig);
    Session s;
    s.Type("Mine");
    s.Keys({key::kEscape, 'Y', answer});
    if (answer == 'N') s.Keys({key::kEscape, 'N'});
    s.meanwhile[1] = [&] { WriteFileBytes("BRIMVALE.CFG", theirs); };
    const Outcome out = s.RunSetup();
    ASSERT_TRUE(out.ended);
    const KeyMoment& asked = s.moments[6];  // the key after Y
    EXPECT_EQ(NoteText(asked.screen, 21), "BRIMVALE.CFG was changed by another program since setup read it.");
    EXPECT_NE(TextAt(asked.screen, 24, 1, 80).find("Y write over it"), std::string::npos);
    if (answer == 'N') {
      EXPECT_EQ(s.moments[7].help, "S52");
      EXPECT_EQ(ReadFileBytes("BRIMVALE.CFG"), theirs);
    } else {
      EXPECT_EQ(ReadFileBytes("BRIMVALE.CFG").value_or("").substr(0, 6), "Mined\r");
    }
  }
}

// A node table deleted or replaced by another program while the editor has it open: the node
// is not written into the lost file; Y writes the table anew under its name.
TEST_F(TwoSetups, ANodeWrittenAfterTheTableWasReplacedAsksToWriteItAnew) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows keeps a file the editor has open from being removed or replaced";
#endif
  const std::string table(250 * 46, ' ');
  for (platform::KeyCode answer : {platform::KeyCode{'N'}, platform::KeyCode{'Y'}}) {
    SCOPED_TRACE(static_cast<char>(answer));
    WriteFileBytes("DOORINFO.DAT", table);
    Session s;
    for (int i = 0; i < 10; ++i) s.Keys({key::kDown});
    s.Keys({key::kEnter, key::kEnter});
    s.Type("03F8");
    s.Keys({key::kEscape, answer, key::kEscape});
    // Another program writes the table anew (a new file under the name) while node 1 is edited.
    s.meanwhile[13] = [&] {
      fs::remove("DOORINFO.DAT");
      WriteFileBytes("DOORINFO.DAT", std::string(250 * 46, 'x'));
    };
    s.RunSetup();
    bool asked = false;
    for (const KeyMoment& m : s.moments)
      asked = asked || NoteText(m.screen, 21).rfind("DOORINFO.DAT was deleted or replaced", 0) == 0;
    EXPECT_TRUE(asked);
    const std::string now = ReadFileBytes("DOORINFO.DAT").value_or("");
    if (answer == 'N')
      EXPECT_EQ(now, std::string(250 * 46, 'x'));
    else
      EXPECT_EQ(now, "03F8" + std::string(250 * 46 - 4, ' '));
  }
}

}  // namespace

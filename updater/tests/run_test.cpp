// The trophix binary run end to end in temporary game folders.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "testing/support.h"

namespace updater {
namespace {

using test_support::CrLfLines;

using Bytes = std::string;

const char* const kBanner =
    "  Orvex Champion File (.CHP) update utility\r\n"
    "============================================================================\r\n"
    " This program works with the following versions of Orvex Software Door Games \r\n"
    "----------------------------------------------------------------------------\r\n"
    "  Mid-Stride      v4.0x   Duo-Deck Poker  v4.0x   The Pale Harbor    v4.0x\r\n"
    "  Nimble Noggins  v4.0x   Verse Rain      v4.0x   The Riddle Foundry v4.0x\r\n"
    "  Crate Poker     v4.0x   Sol-Grove       v5.0x   Reef Solitaire     v4.0x\r\n"
    "  Crown Fall      v2.0x   Snarler         v2.0x   Double SolGrove    v2.0x\r\n"
    "  Four Card Swap  v2.0x   Ketch           v1.0x   Brimvale Hoard     v1.3x\r\n"
    "  Atop The Rim    v1.3x   Stretch Fortune v1.3x   Pair-Find          v1.1x\r\n"
    "  Jester's Revels v1.1x\r\n"
    "----------------------------------------------------------------------------\r\n"
    "Usage Syntax: TROPHIX Monthly Champ Name, Score, All Time Champ Name, Score\r\n"
    "\r\n"
    "        Which means 'Name, Score, Name, Score' separated by commas.\r\n"
    "============================================================================\r\n";

bool IsRoot() { return geteuid() == 0; }

// A fresh game folder, its files written and read by name.
struct Folder {
  test_support::TempFolder dir{"trophix-test"};
  std::string path = dir.path().string();

  std::string At(const std::string& name) const { return path + "/" + name; }
  void Put(const std::string& name, const Bytes& bytes) const { test_support::WriteFileBytes(At(name), bytes); }
  Bytes Get(const std::string& name) const { return test_support::ReadFileBytes(At(name)).value_or(""); }
  bool Has(const std::string& name) const {
    struct stat st {};
    return lstat(At(name).c_str(), &st) == 0;
  }
  // Every entry with its contents: a whole picture to compare before and after.
  std::map<std::string, Bytes> Snapshot() const {
    std::map<std::string, Bytes> all;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
      const std::string name = entry.path().filename();
      all[name] = entry.is_symlink()        ? "link:" + std::filesystem::read_symlink(entry.path()).string()
                  : entry.is_regular_file() ? Get(name)
                                            : "folder";
    }
    return all;
  }
};

struct RunResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
};

// Runs `argv` (argv[0] is a program path) in `folder`, standard output captured.
RunResult RunIn(const Folder& folder, const std::vector<std::string>& argv) {
  int pipe_fds[2];
  EXPECT_EQ(pipe(pipe_fds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], 1);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    if (chdir(folder.path.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(pipe_fds[1]);
  RunResult run;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) run.out.append(buffer, n);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

RunResult Trophix(const Folder& folder, std::vector<std::string> args) {
  args.insert(args.begin(), TROPHIX_PATH);
  return RunIn(folder, args);
}

std::string Today() {
  const time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  char text[16];
  strftime(text, sizeof text, "%m-%d-%Y", &local);
  return text;
}

// A pattern that shows which old bytes were carried: byte i is (i * 7 + 3) mod 251.
Bytes Pattern(std::size_t size) {
  Bytes b(size, '\0');
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<char>((i * 7 + 3) % 251);
  return b;
}

void PutLE(Bytes& at, std::size_t offset, int64_t value, int width) {
  for (int i = 0; i < width; ++i) at[offset + i] = static_cast<char>(static_cast<uint64_t>(value) >> (8 * i));
}

std::string Success(const std::string& title, const std::string& chp, const std::string& old) {
  return kBanner + CrLfLines({"", "Working on " + title, "", "Renaming " + chp + " to " + old, "",
                              "Updating " + chp + " with new data...", "",
                              "Champion data update complete..."});
}

// Byte maps of the six layouts, written out here as the file formats give them.
struct LayoutMap {
  const char* game_file;
  const char* title;
  std::size_t length;
  int score_width;       // 8: ScaledScore, 4: WholeScore
  int monthly_name, monthly_score, monthly_date, zeroed_word, all_time_name, all_time_score,
      all_time_date;     // -1: the layout has no such field
};

const LayoutMap kMaps[] = {
    {"SOLGROVE.CHP", "Sol-Grove", 1382, 8, 0, 30, 38, 48, 50, 80, 88},
    {"RIDDLE.CHP", "The Riddle Foundry", 90, 8, 0, 30, 38, -1, 50, 80, -1},
    {"SNARLER.CHP", "Snarler", 82, 4, 0, 30, 34, -1, 46, 76, -1},
    {"DOUBLESG.CHP", "Double SolGrove", 92, 8, 0, 30, 38, 48, 52, 82, -1},
    {"KETCH.CHP", "Ketch", 1370, 8, 0, 30, 38, -1, 48, 78, -1},
    {"JESTREVL.CHP", "Jester's Revels", 1374, 4, 0, 30, 34, 44, 46, 76, 80},
};

TEST(TrophixRun, EveryLayoutWritesItsRecordAndCarriesTheRest) {
  const std::string today = Today();
  for (const LayoutMap& m : kMaps) {
    // A record longer than one, an empty file, a short file.
    for (const std::size_t old_size : {m.length + 17, std::size_t{0}, std::size_t{41}}) {
      SCOPED_TRACE(std::string(m.game_file) + " with an old file of " + std::to_string(old_size));
      Folder f;
      const Bytes old = Pattern(old_size);
      f.Put(m.game_file, old);
      const RunResult run = Trophix(f, {"  Monthly  Champ , 12.5, All Timer, -7"});
      const std::string backup = std::string(m.game_file).substr(0, strlen(m.game_file) - 4) + ".OLD";
      EXPECT_EQ(run.out, Success(m.title, m.game_file, backup));
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(f.Get(backup), old);

      Bytes want = old.substr(0, std::min(old.size(), m.length));
      want.resize(m.length, '\0');
      want.replace(m.monthly_name, 30, "Monthly  Champ                ");
      want.replace(m.all_time_name, 30, " All Timer                    ");
      if (m.score_width == 8) {
        PutLE(want, m.monthly_score, 125000, 8);
        PutLE(want, m.all_time_score, -70000, 8);
      } else {
        PutLE(want, m.monthly_score, 12, 4);
        PutLE(want, m.all_time_score, -7, 4);  // F9 FF FF FF
      }
      want.replace(m.monthly_date, 10, today);
      if (m.all_time_date >= 0) want.replace(m.all_time_date, 10, today);
      if (m.zeroed_word >= 0) PutLE(want, m.zeroed_word, 0, 2);
      EXPECT_EQ(f.Get(m.game_file), want);
    }
  }
}

TEST(TrophixRun, ShortLayoutsKeepTheirOddBytes) {
  // The bytes between the champion fields of the 90- and 92-byte layouts come from the old record.
  Folder f;
  Bytes old(92, '\xAB');
  f.Put("DOUBLESG.CHP", old);
  ASSERT_EQ(Trophix(f, {"a,1,b,2"}).status, 0);
  const Bytes dg = f.Get("DOUBLESG.CHP");
  EXPECT_EQ(dg.substr(48, 2), std::string(2, '\0'));
  EXPECT_EQ(dg.substr(50, 2), "\xAB\xAB");
  EXPECT_EQ(dg.substr(90, 2), "\xAB\xAB");

  Folder g;
  g.Put("CRWNFALL.CHP", Bytes(90, '\xCD'));
  ASSERT_EQ(Trophix(g, {"a,1,b,2"}).status, 0);
  const Bytes nine = g.Get("CRWNFALL.CHP");
  EXPECT_EQ(nine.substr(48, 2), "\xCD\xCD");
  EXPECT_EQ(nine.substr(88, 2), "\xCD\xCD");
}

TEST(TrophixRun, EveryGameTableRowGivesItsTitleBackupAndLayout) {
  struct Row {
    const char* file;
    const char* title;
    const char* backup;
    std::size_t length;  // names the layout: the six lengths differ
  };
  const Row rows[] = {
      {"MIDSTRID.CHP", "Mid-Stride", "MIDSTRID.OLD", 90},
      {"DUO-DECK.CHP", "Duo-Deck Poker", "DUO-DECK.OLD", 90},
      {"PALEHARB.CHP", "The Pale Harbor Card Game", "PALEHARB.OLD", 90},
      {"NOGGINS.CHP", "Nimble Noggins", "NOGGINS.OLD", 90},
      {"VERSRAIN.CHP", "Verse Rain", "VERSRAIN.OLD", 90},
      {"RIDDLE.CHP", "The Riddle Foundry", "RIDDLE.OLD", 90},
      {"CRATEPKR.CHP", "Crate Poker", "CRATEPKR.OLD", 90},
      {"SOLGROVE.CHP", "Sol-Grove", "SOLGROVE.OLD", 1382},
      {"REEFSOL.CHP", "Reef Solitaire", "REEFSOL.OLD", 1382},
      {"CRWNFALL.CHP", "Crown Fall", "CRWNFALL.OLD", 90},
      {"SNARLER.CHP", "Snarler", "SNARLER.OLD", 82},
      {"DOUBLESG.CHP", "Double SolGrove", "DOUBLESG.OLD", 92},
      {"SWAPPOKE.CHP", "Four Card Swap Poker", "SWAPPOKE.OLD", 90},
      {"KETCH.CHP", "Ketch", "KETCH.OLD", 1370},
      {"BRIMVALE.CHP", "Brimvale Hoard", "BRIMVALE.OLD", 1382},
      {"ATOPTRIM.CHP", "Atop The Rim", "ATOPTRIM.OLD", 1382},
      {"STRETCHF.CHP", "Stretch Fortune", "STRETCHF.OLD", 1382},
      {"PAIRFIND.CHP", "Pair-Find", "PAIRFIND.OLD", 1382},
      {"JESTREVL.CHP", "Jester's Revels", "JESTREVL.OLD", 1374},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    Folder f;
    f.Put(row.file, "");
    EXPECT_EQ(Trophix(f, {"a,1,b,2"}).out, Success(row.title, row.file, row.backup));
    EXPECT_EQ(f.Get(row.file).size(), row.length);
    EXPECT_EQ(f.Get(row.backup), "");
  }
}

TEST(TrophixRun, BannerColumns) {
  // The list lines are 74 characters in three columns starting at characters 3, 27 and 51.
  const std::string banner = kBanner;
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < banner.size();) {
    const std::size_t end = banner.find("\r\n", at);
    lines.push_back(banner.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_EQ(lines.size(), 16u);
  for (int i = 4; i <= 9; ++i) {
    EXPECT_EQ(lines[i].size(), 74u) << lines[i];
    for (std::size_t col : {2u, 26u, 50u}) {
      EXPECT_EQ(lines[i][col - 1], ' ');
      EXPECT_NE(lines[i][col], ' ');
    }
  }
  EXPECT_EQ(lines[1], std::string(76, '='));
  EXPECT_EQ(lines[3], std::string(76, '-'));
}

// As root with the override of permissions dropped, mode bits hold again.
std::vector<std::string> WithoutOverride(std::vector<std::string> args) {
  std::vector<std::string> argv = {"setpriv", "--bounding-set=-dac_override,-dac_read_search",
                                   TROPHIX_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

struct Refusal {
  const char* what;
  // name, contents: "/" makes a folder, "@target" a symlink ("@@target": one of user 1234, when
  // run as root), "!bytes" a file of mode 0 (the run
  // then has the root permission override dropped, so that the mode holds)
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> args;
  std::string lines;  // after the banner
  int status;
};

TEST(TrophixRun, RefusalsPrintTheirLinesAndTouchNothing) {
  const std::string riddle = Pattern(90);
  const std::string working = CrLfLines({"", "Working on The Riddle Foundry", ""});
  const std::string invalid = CrLfLines({"Invalid or no command line parameters...", "Aborting program..."});
  const std::string not_found = CrLfLines({"", "A Champion (.CHP) file not found.", "Program Aborted..."});
  const std::string exists = CrLfLines({"RIDDLE.OLD already exists.", "",
                                        "Remove or Rename file and try again...", "Program Aborting..."});
  const std::string passed_over_link =
      CrLfLines({"", "RIDDLE.CHP is a symbolic link, passed over: trophix updates only",
                 "a champion file that is a plain file in this folder.", "Program Aborted..."});
  const Refusal cases[] = {
      {"no champion file, no tail", {}, {}, not_found, 66},
      {"no champion file, good tail", {{"README.TXT", "x"}}, {"a, 1, b, 2"}, not_found, 66},
      {"no champion file, malformed tail", {{"RIDDLE.OLD", "old"}}, {"a, 1"}, not_found, 66},
      {"a folder named like a champion file", {{"RIDDLE.CHP", "/"}}, {"a, 1, b, 2"}, not_found, 66},
      {"another user's link named like a champion file",
       {{"RIDDLE.CHP", "@@victim"}, {"victim", riddle}},
       {"a, 1, b, 2"}, passed_over_link, 66},
      {"the user's own link named like a champion file",
       {{"RIDDLE.CHP", "@victim"}, {"victim", riddle}},
       {"a, 1, b, 2"}, passed_over_link, 66},
      {"a link passed over before a champion file that is a file",
       {{"AAA.CHP", "@victim"}, {"victim", riddle}, {"riddle.chp", riddle}, {"riddle.old", "old"}},
       {"a, 1, b, 2"}, working + CrLfLines({"riddle.OLD already exists.", "", "Remove or Rename file and try again...",
                                           "Program Aborting..."}), 73},
      {"empty tail", {{"RIDDLE.CHP", riddle}}, {}, working + invalid, 64},
      {"blank tail", {{"RIDDLE.CHP", riddle}}, {" \t "}, working + invalid, 64},
      {"two commas", {{"RIDDLE.CHP", riddle}}, {"a, 1, b"}, working + invalid, 64},
      {"four commas", {{"RIDDLE.CHP", riddle}}, {"Smith, Bob, 1, c, 2"}, working + invalid, 64},
      {"backup present",
       {{"RIDDLE.CHP", riddle}, {"RIDDLE.OLD", "old"}},
       {"a, 1, b, 2"}, working + exists, 73},
      {"backup present in lower case",
       {{"RIDDLE.CHP", riddle}, {"riddle.old", "old"}},
       {"a, 1, b, 2"}, working + exists, 73},
      {"backup neither readable nor writable",
       {{"RIDDLE.CHP", riddle}, {"RIDDLE.OLD", "!old"}},
       {"a, 1, b, 2"}, working + exists, 73},
      {"backup name is a symlink",
       {{"RIDDLE.CHP", riddle}, {"RIDDLE.OLD", "@victim"}, {"victim", "keep"}},
       {"a, 1, b, 2"}, working + exists, 73},
      {"game not in the table",
       {{"FOO.CHP", riddle}},
       {"a, 1, b, 2"},
       CrLfLines({"", "Working on ", "", "FOO.CHP is not the champion file of a game listed above.",
                  "Program Aborted..."}),
       66},
      {"unknown game with a control byte in its name",
       {{"F\x1bO.CHP", riddle}},
       {},
       CrLfLines({"", "Working on ", "", "F\\x1bO.CHP is not the champion file of a game listed above.",
                  "Program Aborted..."}),
       66},
      {"monthly score beyond a WholeScore",
       {{"SNARLER.CHP", Pattern(82)}},
       {"a, 3E9 , b, 2"},
       CrLfLines({"", "Working on Snarler", "", "Score out of range: 3E9", "Aborting program..."}),
       65},
      {"all-time score not finite",
       {{"RIDDLE.CHP", riddle}},
       {"a, 1, b,  1E999"},
       working + CrLfLines({"Score out of range: 1E999", "Aborting program..."}),
       65},
      {"backup name is a folder",
       {{"RIDDLE.CHP", riddle}, {"RIDDLE.OLD", "/"}},
       {"a, 1, b, 2"},
       working + CrLfLines({"Renaming RIDDLE.CHP to RIDDLE.OLD", "", "Updating RIDDLE.CHP with new data...",
                            "", "Cannot make the backup RIDDLE.OLD: File exists",
                            "RIDDLE.CHP is unchanged; no backup was made.", "Champion data NOT updated..."}),
       1},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    Folder f;
    bool locked = false;
    for (const auto& [name, contents] : c.files) {
      if (contents == "/") {
        mkdir(f.At(name).c_str(), 0755);
      } else if (contents.rfind("@@", 0) == 0) {
        ASSERT_EQ(symlink(contents.c_str() + 2, f.At(name).c_str()), 0);
        if (IsRoot()) {
          ASSERT_EQ(lchown(f.At(name).c_str(), 1234, 1234), 0);
        }
      } else if (contents[0] == '@') {
        ASSERT_EQ(symlink(contents.c_str() + 1, f.At(name).c_str()), 0);
      } else if (contents[0] == '!') {
        f.Put(name, contents.substr(1));
        ASSERT_EQ(chmod(f.At(name).c_str(), 0), 0);
        locked = true;
      } else {
        f.Put(name, contents);
      }
    }
    const auto before = f.Snapshot();
    const RunResult run = locked && IsRoot() ? RunIn(f, WithoutOverride(c.args)) : Trophix(f, c.args);
    EXPECT_EQ(run.out, kBanner + c.lines);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(f.Snapshot(), before);
  }
}

TEST(TrophixRun, FirstChampionFileInByteOrderLowerCaseToo) {
  Folder f;
  f.Put("snarler.chp", Pattern(82));
  f.Put("Zz.CHP", "zz");
  f.Put("RIDDLE.CHP", Pattern(90));
  mkdir(f.At("AAA.CHP").c_str(), 0755);             // folders do not count
  ASSERT_EQ(symlink("snarler.chp", f.At("AAB.CHP").c_str()), 0);  // nor do symlinks
  RunResult run = Trophix(f, {"a, 1, b, 2"});
  EXPECT_EQ(run.out, Success("The Riddle Foundry", "RIDDLE.CHP", "RIDDLE.OLD"));
  EXPECT_EQ(f.Get("snarler.chp"), Pattern(82));
  EXPECT_EQ(f.Get("Zz.CHP"), "zz");
  EXPECT_FALSE(f.Has("snarler.OLD"));

  Folder g;
  g.Put("snarler.chp", Pattern(82));
  g.Put("ketch.chp", Pattern(5));
  run = Trophix(g, {"a,", "1,", "b,", "2"});
  EXPECT_EQ(run.out, Success("Ketch", "ketch.chp", "ketch.OLD"));
  EXPECT_EQ(g.Get("ketch.OLD"), Pattern(5));
  EXPECT_EQ(g.Get("ketch.chp").size(), 1370u);
  EXPECT_EQ(g.Get("snarler.chp"), Pattern(82));
  // The next run finds the backup, whatever its case.
  run = Trophix(g, {"a, 1, b, 2"});
  EXPECT_EQ(run.out, kBanner + CrLfLines({"", "Working on Ketch", "", "ketch.OLD already exists.", "",
                                          "Remove or Rename file and try again...", "Program Aborting..."}));
}

TEST(TrophixRun, TailIsTheArgumentsJoinedWithSingleBlanks) {
  struct Row {
    std::vector<std::string> args;
    std::string monthly, all_time;  // stored names without their filling blanks
    int64_t monthly_score, all_time_score;  // x 10,000
  };
  const Row rows[] = {
      {{"Bob", "Smith,", "12,", "Al", "Jones,", "5"}, "Bob Smith", " Al Jones", 120000, 50000},
      {{"  \t Bob  ,", "1,Al ,2"}, "Bob", "Al ", 10000, 20000},
      {{"Bob,1,,2"}, "Bob", "", 10000, 20000},
      {{",,,"}, "", "", 0, 0},  // four empty texts
  };
  for (const Row& row : rows) {
    Folder f;
    f.Put("PALEHARB.CHP", Pattern(90));
    const RunResult run = Trophix(f, row.args);
    EXPECT_EQ(run.out, Success("The Pale Harbor Card Game", "PALEHARB.CHP", "PALEHARB.OLD"));
    const Bytes rec = f.Get("PALEHARB.CHP");
    EXPECT_EQ(rec.substr(0, 30), row.monthly + std::string(30 - row.monthly.size(), ' '));
    EXPECT_EQ(rec.substr(50, 30), row.all_time + std::string(30 - row.all_time.size(), ' '));
    Bytes scores(8, '\0');
    PutLE(scores, 0, row.monthly_score, 8);
    EXPECT_EQ(rec.substr(30, 8), scores);
    PutLE(scores, 0, row.all_time_score, 8);
    EXPECT_EQ(rec.substr(80, 8), scores);
  }
}

TEST(TrophixRun, NewFileTakesOwnerAndModeBackupKeepsThem) {
  if (!IsRoot()) GTEST_SKIP() << "needs root to hand out owners";
  Folder f;
  f.Put("KETCH.CHP", Pattern(1400));
  ASSERT_EQ(chown(f.At("KETCH.CHP").c_str(), 1234, 5678), 0);
  ASSERT_EQ(chmod(f.At("KETCH.CHP").c_str(), 0640), 0);
  ASSERT_EQ(Trophix(f, {"a, 1, b, 2"}).status, 0);
  for (const char* name : {"KETCH.CHP", "KETCH.OLD"}) {
    struct stat st {};
    ASSERT_EQ(stat(f.At(name).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1234u) << name;
    EXPECT_EQ(st.st_gid, 5678u) << name;
    EXPECT_EQ(st.st_mode & 07777, 0640u) << name;
  }
  EXPECT_EQ(f.Get("KETCH.OLD"), Pattern(1400));
}

TEST(TrophixRun, ReadOnlyChampionFileStillGivesItsBytes) {
  if (!IsRoot()) GTEST_SKIP() << "needs root to drop the permission override";
  Folder f;
  f.Put("RIDDLE.CHP", Bytes(90, '\x5A'));
  ASSERT_EQ(chmod(f.At("RIDDLE.CHP").c_str(), 0444), 0);
  const RunResult run = RunIn(f, WithoutOverride({"a, 1, b, 2"}));
  EXPECT_EQ(run.out, Success("The Riddle Foundry", "RIDDLE.CHP", "RIDDLE.OLD"));
  const Bytes rec = f.Get("RIDDLE.CHP");
  EXPECT_EQ(rec.substr(48, 2), "\x5A\x5A");
  EXPECT_EQ(rec.substr(88, 2), "\x5A\x5A");
  struct stat st {};
  ASSERT_EQ(stat(f.At("RIDDLE.CHP").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
}

TEST(TrophixRun, FolderNotWritableIsReportedAndNothingChanges) {
  if (!IsRoot()) GTEST_SKIP() << "needs root to drop the permission override";
  Folder f;
  f.Put("RIDDLE.CHP", Pattern(90));
  ASSERT_EQ(chmod(f.path.c_str(), 0555), 0);
  const auto before = f.Snapshot();
  const RunResult run = RunIn(f, WithoutOverride({"a, 1, b, 2"}));
  EXPECT_EQ(run.out, kBanner + CrLfLines({"", "Working on The Riddle Foundry", "",
                                          "Renaming RIDDLE.CHP to RIDDLE.OLD", "",
                                          "Updating RIDDLE.CHP with new data...", "",
                                          "Cannot create a new file beside RIDDLE.CHP: Permission denied",
                                          "RIDDLE.CHP is unchanged; no backup was made.",
                                          "Champion data NOT updated..."}));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(f.Snapshot(), before);
}

TEST(TrophixRun, PlainUserUpdatesOwnFileButCannotTakeOverAnothers) {
  if (!IsRoot()) GTEST_SKIP() << "needs root to switch users";
  const std::vector<std::string> nobody = {"setpriv", "--reuid=65534", "--regid=65534",
                                           "--clear-groups", TROPHIX_PATH, "a, 1, b, 2"};
  Folder own;
  own.Put("RIDDLE.CHP", Pattern(90));
  ASSERT_EQ(chown(own.path.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chown(own.At("RIDDLE.CHP").c_str(), 65534, 65534), 0);
  EXPECT_EQ(RunIn(own, nobody).status, 0);
  EXPECT_EQ(own.Get("RIDDLE.OLD"), Pattern(90));

  Folder shared;  // writable by all, the file is root's: its owner cannot be given to the new one
  shared.Put("RIDDLE.CHP", Pattern(90));
  ASSERT_EQ(chmod(shared.path.c_str(), 0777), 0);
  const auto before = shared.Snapshot();
  const RunResult run = RunIn(shared, nobody);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("the owner and mode of RIDDLE.CHP: Operation not permitted\r\n"
                         "RIDDLE.CHP belongs to the user root, not to you, so the new file cannot get that owner.\r\n"
                         "Run trophix as root.\r\n"
                         "RIDDLE.CHP is unchanged; no backup was made.\r\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(shared.Snapshot(), before);

  // The user's own file, but in a group the user is not in: the group cannot be passed on.
  Folder group;
  group.Put("RIDDLE.CHP", Pattern(90));
  ASSERT_EQ(chmod(group.path.c_str(), 0777), 0);
  ASSERT_EQ(chown(group.At("RIDDLE.CHP").c_str(), 65534, 5678), 0);
  const auto group_before = group.Snapshot();
  const RunResult group_run = RunIn(group, nobody);
  EXPECT_EQ(group_run.status, 1);
  EXPECT_NE(group_run.out.find("the owner and mode of RIDDLE.CHP: Operation not permitted\r\n"
                               "RIDDLE.CHP has the group 5678, and you are not a member of it, so the new file "
                               "cannot get that group.\r\n"
                               "Run trophix as root, or give RIDDLE.CHP one of your groups (chgrp) and try again.\r\n"
                               "RIDDLE.CHP is unchanged; no backup was made.\r\n"),
            std::string::npos)
      << group_run.out;
  EXPECT_EQ(group.Snapshot(), group_before);
}

// Bytes from outside (file names, scores) reach standard output only in their escaped
// form: a name holding ESC ] 0 ; ... BEL cannot set the window title.
TEST(TrophixRun, ControlBytesInNamesAndScoresAreShownEscaped) {
  for (const test_support::HostileText& h : test_support::HostileTexts()) {
    SCOPED_TRACE(h.what);
    Folder unknown;
    unknown.Put(h.text + ".CHP", Pattern(90));
    RunResult run = Trophix(unknown, {"a, 1, b, 2"});
    EXPECT_EQ(test_support::FirstControlByte(run.out), "") << run.out;
    EXPECT_NE(run.out.find(".CHP is not the champion file of a game listed above.\r\n"), std::string::npos);

    Folder riddle;
    riddle.Put("RIDDLE.CHP", Pattern(90));
    for (const std::string& tail : {"a, 1E999" + h.text + ", b, 2", "a, 1, b, 1E999" + h.text}) {
      run = Trophix(riddle, {tail});
      EXPECT_EQ(test_support::FirstControlByte(run.out), "") << run.out;
      EXPECT_NE(run.out.find("Score out of range: 1E999"), std::string::npos) << run.out;
    }
    EXPECT_FALSE(riddle.Has("RIDDLE.OLD"));
  }
  Folder f;
  f.Put("T\x1b]0;x\x07\x9b.CHP", "");
  EXPECT_NE(Trophix(f, {}).out.find("\r\nT\\x1b]0;x\\x07\\x9b.CHP is not"), std::string::npos);
  f.Put("RIDDLE.CHP", "");
  EXPECT_NE(Trophix(f, {"a, 1, b, 9E99\x1b[2J"}).out.find("Score out of range: 9E99\\x1b[2J\r\n"), std::string::npos);
}

TEST(TrophixRun, LostStandardOutputEndsNonZero) {
  Folder f;
  f.Put("RIDDLE.CHP", Pattern(90));
  const RunResult run = RunIn(f, {"sh", "-c", std::string(TROPHIX_PATH) + " a, 1, b, 2 >/dev/full"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(f.Get("RIDDLE.OLD"), Pattern(90));  // the update itself went through
}

TEST(TrophixRun, ScreenIsClearedOnlyOnATerminal) {
  Folder f;
  int fd = -1;
  const pid_t pid = forkpty(&fd, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(f.path.c_str()) != 0) _exit(126);
    execl(TROPHIX_PATH, TROPHIX_PATH, static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, n);  // EIO once it is gone
  close(fd);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(out.rfind("\x1b[0;37;40m\x1b[2J\x1b[H", 0), 0u) << out;
  EXPECT_NE(out.find("A Champion (.CHP) file not found."), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 4), "\x1b[0m");
}

// --help and --version only when the whole tail is exactly one of them: any other tail,
// however close, is a champion line as before.
TEST(TrophixRun, HelpAndVersionOnlyForATailOfExactlyThem) {
  const std::string version = "trophix (brimvale-tools) " BRIMVALE_VERSION "\n";
  struct Case {
    std::vector<std::string> args;
    const char* want;  // "help", "version", or the line that shows it went on as a champion line
    int status;
  };
  const Case cases[] = {
      {{"--help"}, "help", 0},
      {{"--version"}, "version", 0},
      {{"  --help"}, "help", 0},  // leading blanks are never part of the tail
      {{"--help "}, "Invalid or no command line parameters...", 64},
      {{"--help", "--version"}, "Invalid or no command line parameters...", 64},
      {{"--HELP"}, "Invalid or no command line parameters...", 64},
      {{"-h"}, "Invalid or no command line parameters...", 64},
      {{"--help,", "1,", "x,", "2"}, "Champion data update complete...", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    Folder f;
    f.Put("RIDDLE.CHP", Pattern(90));
    const RunResult run = Trophix(f, c.args);
    EXPECT_EQ(run.status, c.status);
    if (std::string(c.want) == "help") {
      EXPECT_EQ(run.out.rfind("Usage: trophix MONTHLY NAME, SCORE, ALL-TIME NAME, SCORE\n", 0), 0u) << run.out;
      EXPECT_EQ(run.out.find('\r'), std::string::npos);
    } else if (std::string(c.want) == "version") {
      EXPECT_EQ(run.out, version);
    } else {
      EXPECT_EQ(run.out.rfind(kBanner, 0), 0u);
      EXPECT_NE(run.out.find(std::string(c.want) + "\r\n"), std::string::npos) << run.out;
    }
    const bool updated = std::string(c.want) == "Champion data update complete...";
    EXPECT_EQ(f.Has("RIDDLE.OLD"), updated);
    if (updated) {
      EXPECT_EQ(f.Get("RIDDLE.CHP").substr(0, 30), "--help                        ");
    }
  }
  Folder f;
  EXPECT_EQ(RunIn(f, {"sh", "-c", std::string(TROPHIX_PATH) + " --version >/dev/full"}).status, 2);
}

bool HaveStrace() { return std::system("strace -V >/dev/null 2>&1") == 0; }

// The exit status tells a scheduler what happened: 0 only when the champion file was
// updated; every run that updates nothing has its own non-zero status and leaves the
// folder exactly as it was.
TEST(TrophixRun, ExitStatusesTellWhatHappened) {
  struct Row {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // "@target": a symbolic link
    std::string tail;
    std::string inject;  // a system call failure strace injects, or none
    int status;
    const char* line;  // a line the output holds
  };
  const std::string riddle = Pattern(90);
  const Row rows[] = {
      {"success", {{"RIDDLE.CHP", riddle}}, "a, 1, b, 2", "", 0, "Champion data update complete..."},
      {"no champion file", {{"README.TXT", "x"}}, "a, 1, b, 2", "", 66, "A Champion (.CHP) file not found."},
      {"bad tail", {{"RIDDLE.CHP", riddle}}, "a, 1, b", "", 64, "Invalid or no command line parameters..."},
      {"no tail", {{"RIDDLE.CHP", riddle}}, "", "", 64, "Invalid or no command line parameters..."},
      {"backup present", {{"RIDDLE.CHP", riddle}, {"RIDDLE.OLD", "old"}}, "a, 1, b, 2", "", 73,
       "RIDDLE.OLD already exists."},
      {"backup present in lower case", {{"RIDDLE.CHP", riddle}, {"riddle.old", "old"}}, "a, 1, b, 2", "", 73,
       "RIDDLE.OLD already exists."},
      {"backup present in mixed case", {{"RIDDLE.CHP", riddle}, {"Riddle.Old", "old"}}, "a, 1, b, 2", "", 73,
       "RIDDLE.OLD already exists."},
      {"unknown game", {{"FOO.CHP", riddle}}, "a, 1, b, 2", "", 66,
       "FOO.CHP is not the champion file of a game listed above."},
      {"score out of range", {{"SNARLER.CHP", Pattern(82)}}, "a, 3E9, b, 2", "", 65, "Score out of range: 3E9"},
      {"link", {{"RIDDLE.CHP", "@victim"}, {"victim", riddle}}, "a, 1, b, 2", "", 66,
       "RIDDLE.CHP is a symbolic link, passed over: trophix updates only"},
      // The second write is the new record's (the first sends the lines so far).
      {"injected write failure", {{"RIDDLE.CHP", riddle}}, "a, 1, b, 2", "write:error=ENOSPC:when=2", 1,
       "Champion data NOT updated..."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (!row.inject.empty() && !HaveStrace()) {
      std::cout << "[ skipped row ] " << row.what << ": needs strace\n";
      continue;
    }
    Folder f;
    for (const auto& [name, contents] : row.files) {
      if (contents[0] == '@')
        ASSERT_EQ(symlink(contents.c_str() + 1, f.At(name).c_str()), 0);
      else
        f.Put(name, contents);
    }
    const auto before = f.Snapshot();
    std::vector<std::string> argv;
    // LeakSanitizer cannot work under ptrace (the sanitizer build).
    if (!row.inject.empty())
      argv = {"env", "ASAN_OPTIONS=detect_leaks=0", "strace", "-f", "-o", "/dev/null", "-e", "inject=" + row.inject};
    argv.push_back(TROPHIX_PATH);
    if (!row.tail.empty()) argv.push_back(row.tail);
    const RunResult run = RunIn(f, argv);
    EXPECT_EQ(run.status, row.status);
    EXPECT_NE(run.out.find(std::string(row.line) + "\r\n"), std::string::npos) << run.out;
    if (row.status == 0) {
      EXPECT_EQ(f.Get("RIDDLE.OLD"), riddle);
      EXPECT_EQ(f.Get("RIDDLE.CHP").substr(0, 2), "a ");
    } else {
      EXPECT_EQ(f.Snapshot(), before);
    }
  }
  // The injected failure really was the new record's write.
  if (HaveStrace()) {
    Folder f;
    f.Put("RIDDLE.CHP", riddle);
    const RunResult run = RunIn(f, {"strace", "-f", "-o", "/dev/null", "-e", "inject=write:error=ENOSPC:when=2",
                                    TROPHIX_PATH, "a, 1, b, 2"});
    EXPECT_NE(run.out.find(".TMP: No space left on device\r\nRIDDLE.CHP is unchanged; no backup was made.\r\n"),
              std::string::npos)
        << run.out;
  }
}

const std::string kBusy = CrLfLines({"", "Another trophix run is working in this folder.",
                                     "Nothing was changed; run trophix again when it has finished.",
                                     "Program Aborted..."});

// Two trophix started at the same moment in one folder, many times over: one updates, the
// other either waited for it and then found its backup, or (had the first taken longer
// than the wait) says that another run holds the folder. Every message and status is true.
TEST(TrophixRun, TwoRunsStartedTogetherEachTellTheTruth) {
  const std::string exists = kBanner + CrLfLines({"", "Working on The Riddle Foundry", "",
                                                  "RIDDLE.OLD already exists.", "",
                                                  "Remove or Rename file and try again...", "Program Aborting..."});
  const std::string busy = kBanner + kBusy;
  const std::string success = Success("The Riddle Foundry", "RIDDLE.CHP", "RIDDLE.OLD");
  int updated = 0, found_backup = 0, found_busy = 0;
  constexpr int kRounds = 200;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Folder f;
    f.Put("RIDDLE.CHP", Pattern(90));
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t pids[2];
    int outs[2];
    for (int k = 0; k < 2; ++k) {
      int out[2];
      ASSERT_EQ(pipe(out), 0);
      pids[k] = fork();
      if (pids[k] == 0) {
        close(go[1]);
        char c;
        while (read(go[0], &c, 1) > 0) {
        }  // both start when the write end closes
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        if (chdir(f.path.c_str()) != 0) _exit(126);
        execl(TROPHIX_PATH, TROPHIX_PATH, "a, 1, b, 2", static_cast<char*>(nullptr));
        _exit(127);
      }
      close(out[1]);
      outs[k] = out[0];
    }
    close(go[0]);
    close(go[1]);
    RunResult runs[2];
    for (int k = 0; k < 2; ++k) {
      char buffer[4096];
      ssize_t n;
      while ((n = read(outs[k], buffer, sizeof buffer)) > 0) runs[k].out.append(buffer, n);
      close(outs[k]);
      int status = 0;
      waitpid(pids[k], &status, 0);
      runs[k].status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    const int winner = runs[0].status == 0 ? 0 : 1;
    const RunResult& won = runs[winner];
    const RunResult& lost = runs[1 - winner];
    EXPECT_EQ(won.status, 0);
    EXPECT_EQ(won.out, success);
    if (lost.status == 73) {
      EXPECT_EQ(lost.out, exists);
      ++found_backup;
    } else {
      EXPECT_EQ(lost.status, 75) << lost.out;
      EXPECT_EQ(lost.out, busy);
      ++found_busy;
    }
    updated += won.status == 0;
    EXPECT_EQ(f.Get("RIDDLE.OLD"), Pattern(90));
    EXPECT_EQ(f.Get("RIDDLE.CHP").substr(0, 30), "a" + std::string(29, ' '));
    EXPECT_EQ(f.Snapshot().size(), 2u);  // no temporary file left
    if (HasFailure()) break;
  }
  std::cout << "[ counts ] " << kRounds << " pairs: updated " << updated << ", the other found the backup "
            << found_backup << ", the other found the folder held " << found_busy << "\n";
}

// A folder another run holds: the run waits a few seconds, then refuses and changes
// nothing; one that is let go of during the wait goes on.
TEST(TrophixRun, AFolderHeldByAnotherRunIsWaitedForThenRefused) {
  Folder f;
  f.Put("RIDDLE.CHP", Pattern(90));
  const int held = open(f.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const auto before = f.Snapshot();
  RunResult run = Trophix(f, {"a, 1, b, 2"});
  EXPECT_EQ(run.out, kBanner + kBusy);
  EXPECT_EQ(run.status, 75);
  EXPECT_EQ(f.Snapshot(), before);

  std::thread let_go([held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    flock(held, LOCK_UN);
  });
  run = Trophix(f, {"a, 1, b, 2"});
  let_go.join();
  EXPECT_EQ(run.out, Success("The Riddle Foundry", "RIDDLE.CHP", "RIDDLE.OLD"));
  EXPECT_EQ(run.status, 0);
  close(held);
}

// A killed run's temporary file goes with the next update, and only such a file: anything
// else with a name like it stays, as does everything on a refusal.
TEST(TrophixRun, LeftoversOfAKilledRunGoAndNothingElse) {
  Folder f;
  f.Put("RIDDLE.CHP", Pattern(90));
  f.Put("victim", "keep");
  const std::vector<std::string> gone = {"TROPHIX-4242.TMP", "TROPHIX-4242-17.TMP", "TROPHIX-9.TMP"};
  f.Put("TROPHIX-4242.TMP", Pattern(90));
  f.Put("TROPHIX-4242-17.TMP", "");
  f.Put("TROPHIX-9.TMP", Pattern(1382));  // the longest record
  for (const char* name : {"TROPHIX-4242.TMP.KEEP", "trophix-4243.tmp", "TROPHIX-.TMP", "TROPHIX-12a.TMP",
                           "TROPHIX-1-1234.TMP", "XTROPHIX-1.TMP"})
    f.Put(name, "kept");
  f.Put("TROPHIX-5.TMP", Pattern(1383));  // longer than any record
  mkdir(f.At("TROPHIX-6.TMP").c_str(), 0755);
  ASSERT_EQ(symlink("victim", f.At("TROPHIX-7.TMP").c_str()), 0);
  f.Put("TROPHIX-8.TMP", "kept");
  ASSERT_EQ(link(f.At("TROPHIX-8.TMP").c_str(), f.At("ANOTHER.NAM").c_str()), 0);  // a second name
  ASSERT_EQ(mkfifo(f.At("TROPHIX-10.TMP").c_str(), 0600), 0);
  if (IsRoot()) {
    f.Put("TROPHIX-11.TMP", "kept");  // another user's, not the champion file's owner
    ASSERT_EQ(chown(f.At("TROPHIX-11.TMP").c_str(), 4321, 4321), 0);
  }
  // A refusal leaves them all.
  f.Put("RIDDLE.OLD", "old");
  auto before = f.Snapshot();
  EXPECT_EQ(Trophix(f, {"a, 1, b, 2"}).status, 73);
  EXPECT_EQ(f.Snapshot(), before);
  ASSERT_EQ(unlink(f.At("RIDDLE.OLD").c_str()), 0);

  before = f.Snapshot();
  const RunResult run = Trophix(f, {"a, 1, b, 2"});
  EXPECT_EQ(run.out, Success("The Riddle Foundry", "RIDDLE.CHP", "RIDDLE.OLD"));
  auto after = f.Snapshot();
  for (const std::string& name : gone) {
    EXPECT_EQ(after.count(name), 0u) << name;
    before.erase(name);
  }
  after.erase("RIDDLE.OLD");
  before.erase("RIDDLE.CHP");
  after.erase("RIDDLE.CHP");
  EXPECT_EQ(after, before);
}

// Run as root on a file of another user, a killed run's temporary file already has that
// user as owner: it is trophix's all the same.
TEST(TrophixRun, LeftoverGivenTheChampionFilesOwnerGoesToo) {
  if (!IsRoot()) GTEST_SKIP() << "needs root to hand out owners";
  Folder f;
  f.Put("RIDDLE.CHP", Pattern(90));
  f.Put("TROPHIX-77.TMP", Pattern(90));
  ASSERT_EQ(chown(f.At("RIDDLE.CHP").c_str(), 1234, 5678), 0);
  ASSERT_EQ(chown(f.At("TROPHIX-77.TMP").c_str(), 1234, 5678), 0);
  EXPECT_EQ(Trophix(f, {"a, 1, b, 2"}).status, 0);
  EXPECT_FALSE(f.Has("TROPHIX-77.TMP"));
}

}  // namespace
}  // namespace updater

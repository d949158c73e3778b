// Who may read a saved file, in shared game folders: the game runs as `bbs`, the sysop `nc1`
// (or root) saves BRIMVALE.CFG in bbs's folder. Every row of folder owners, groups, modes,
// set-gid folders, file owners, groups and modes and umasks is saved once, and then bbs
// himself reads the file: an existing file keeps its owner, group and mode (so bbs reads it
// exactly when he could before), a new one is readable by bbs, or the save is refused with a
// message that says whom to run as. Needs root: the users live in a user and group database
// of the test's own, bind-mounted over /etc/passwd and /etc/group in a mount namespace of
// its own, with the folders on a tmpfs there.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "files_fixture.h"
#include "services/files.h"
#include "testing/support.h"

namespace services {
namespace {

namespace fs = std::filesystem;
using test_support::ReadFileBytes;
using test_support::WriteFileBytes;

struct User {
  const char* name;
  uid_t uid;
  std::vector<gid_t> groups;  // the first is the primary group
};

// doors: the game's group, with both; games: bbs's alone; sysops: nc1's alone.
constexpr gid_t kBbsGroup = 2001, kNc1Group = 2002, kDoors = 2100, kGames = 2200, kSysops = 2300;
const User kBbs{"bbs", 2001, {kBbsGroup, kDoors, kGames}};  // the game's user
const User kNc1{"nc1", 2002, {kNc1Group, kDoors, kSysops}};  // a sysop, not in games
const User kRoot{"root", 0, {0}};

// Runs `body` as `user` with `mask` in a child; its text comes back.
std::string AsUser(const User& user, mode_t mask, const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return "pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    if (::setgroups(user.groups.size(), user.groups.data()) != 0 || ::setgid(user.groups[0]) != 0 ||
        ::setuid(user.uid) != 0)
      ::_exit(1);
    ::umask(mask);
    const std::string text = body();
    if (::write(fds[1], text.data(), text.size()) < 0) ::_exit(2);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string text;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  ::waitpid(pid, nullptr, 0);
  return text;
}

// What bbs reads of the file: its bytes, or "-" when he may not.
std::string BbsReads(const std::string& path) {
  return AsUser(kBbs, 022, [&] { return ReadFileBytes(path).value_or("-"); });
}

struct Attributes {
  bool exists = false;
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;
  ino_t inode = 0;
};

Attributes AttributesOf(const std::string& path) {
  struct stat st {};
  Attributes a;
  if (::lstat(path.c_str(), &st) != 0) return a;
  return {true, st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 07777), st.st_ino};
}

struct Tally {
  int not_his = 0, rows = 0, by_new_file = 0, in_place = 0, refused_whom = 0, refused_by_system = 0, unreadable = 0;
};

std::string RunTable(FileServices&) {
  WriteFileBytes("passwd", ReadFileBytes("/etc/passwd").value_or("root:x:0:0::/root:/bin/sh\n") +
                               "bbs:x:2001:2001::/nonexistent:/usr/sbin/nologin\n"
                               "nc1:x:2002:2002::/nonexistent:/usr/sbin/nologin\n");
  WriteFileBytes("group", ReadFileBytes("/etc/group").value_or("root:x:0:\n") +
                              "bbs:x:2001:\nnc1:x:2002:\ndoors:x:2100:bbs,nc1\ngames:x:2200:bbs\n"
                              "sysops:x:2300:nc1\n");
  ::chmod("passwd", 0644);
  ::chmod("group", 0644);
  if (::mount("passwd", "/etc/passwd", nullptr, MS_BIND, nullptr) != 0 ||
      ::mount("group", "/etc/group", nullptr, MS_BIND, nullptr) != 0 ||
      ::mount("tmpfs", "table", "tmpfs", 0, "size=32m,mode=0755") != 0)
    ::_exit(test_support::kCannotSetUp);
  ::chdir("table");

  struct Folder {
    uid_t owner;
    gid_t group;
    mode_t mode;
  };
  std::vector<Folder> folders;
  for (uid_t owner : {kBbs.uid, kRoot.uid})
    for (gid_t group : {kDoors, kBbsGroup, kSysops})
      for (mode_t mode : {0770, 0775, 02770, 02775}) folders.push_back({owner, group, mode});
  struct File {
    bool exists;
    uid_t owner;
    gid_t group;
    mode_t mode;
    mode_t mask;
  };
  std::vector<File> files_made;
  for (mode_t mask : {002, 022, 027, 077}) files_made.push_back({false, 0, 0, 0, mask});
  for (const User* owner : {&kBbs, &kNc1})
    for (gid_t group : {kDoors, kGames, owner->groups[0]})
      for (mode_t mode : {0600, 0640, 0660, 0644}) files_made.push_back({true, owner->uid, group, mode, 022});

  std::map<std::string, Tally> tallies;
  std::string failures;
  int row = 0;
  for (const User* runner : {&kNc1, &kRoot})
    for (const Folder& folder : folders)
      for (const File& file : files_made) {
        const std::string dir = "F" + std::to_string(++row);
        const std::string path = dir + "/BRIMVALE.CFG";
        fs::create_directory(dir);
        ::chown(dir.c_str(), folder.owner, folder.group);
        ::chmod(dir.c_str(), folder.mode);
        if (file.exists) {
          WriteFileBytes(path, "old\r\n");
          ::chown(path.c_str(), file.owner, file.group);
          ::chmod(path.c_str(), file.mode);
        }
        // Only a folder bbs may read can be his game's.
        if (AsUser(kBbs, 022, [&] { return ::access(dir.c_str(), R_OK | X_OK) == 0 ? "y" : "n"; }) != "y") {
          ++tallies[runner->name].not_his;
          fs::remove_all(dir);
          continue;
        }
        const Attributes before = AttributesOf(path);
        const std::string read_before = file.exists ? BbsReads(path) : "-";
        // The runner saves; W: he may write the file (or, for a new file, the folder).
        const std::string said = AsUser(*runner, file.mask, [&] {
          const bool writable = ::access(file.exists ? path.c_str() : dir.c_str(), W_OK) == 0;
          FileServices files;
          ReplaceFile(files, dir + "\\BRIMVALE.CFG", "new\r\n");
          return std::string(writable ? "W" : "-") + std::to_string(LastErrorNumber(files)) + " " +
                 LastFailureReason(files);
        });
        const bool writable = !said.empty() && said[0] == 'W';
        const bool saved = said.size() > 1 && said.substr(1, 2) == "0 ";
        const Attributes after = AttributesOf(path);
        const std::string read_after = after.exists ? BbsReads(path) : "-";
        Tally& tally = tallies[runner->name];
        ++tally.rows;
        char row_text[200];
        std::snprintf(row_text, sizeof row_text, "%s: folder %u:%u %04o, file %s %u:%u %04o, umask %03o", runner->name,
                      folder.owner, folder.group, folder.mode, file.exists ? "" : "(new)", file.owner, file.group,
                      file.mode, file.mask);
        auto fail = [&](const std::string& why) { failures += std::string(row_text) + ": " + why + " [" + said + "]\n"; };
        if (saved) {
          if (file.exists) {
            ++(after.inode == before.inode ? tally.in_place : tally.by_new_file);
            if (after.owner != before.owner || after.group != before.group || after.mode != before.mode)
              fail("owner, group or mode changed");
            if ((read_before == "-") != (read_after == "-")) fail("bbs reads it " + read_after + ", before " + read_before);
          } else {
            ++tally.by_new_file;
          }
          if (read_after != "new\r\n" && (!file.exists || read_before != "-")) {
            ++tally.unreadable;
            fail("bbs cannot read the saved file");
          }
        } else if (said.find("run bh_setup as bbs") != std::string::npos) {
          ++tally.refused_whom;
          if (file.exists) fail("an existing file refused");
        } else {
          ++tally.refused_by_system;
          // Refused only where the system refuses this user the file or its folder.
          if (writable) fail("refused although writable");
          if (after.exists != before.exists || (after.exists && ReadFileBytes(path) != "old\r\n")) fail("changed");
        }
        fs::remove_all(dir);
      }
  std::string out;
  for (const auto& [who, t] : tallies)
    out += who + " " + std::to_string(t.not_his) + " " + std::to_string(t.rows) + " " + std::to_string(t.by_new_file) + " " +
           std::to_string(t.in_place) + " " + std::to_string(t.refused_whom) + " " +
           std::to_string(t.refused_by_system) + " " + std::to_string(t.unreadable) + "\n";
  return out + failures;
}

TEST(FilesReadersTest, TheGamesUserReadsEveryFileSavedInASharedFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: users of the test's own";
  test_support::CurrentTempFolder folder{"files_readers"};
  fs::create_directory("table");
  const test_support::ChildResult r = files_test::InChild(RunTable, true, false);
  if (r.skipped) GTEST_SKIP() << "no mount namespace";
  std::printf("runner not-bbs's-folder rows saved-by-a-new-file saved-in-place refused-saying-whom refused-by-the-system "
              "unreadable\n%s",
              r.report.c_str());
  // Two tallies (nc1, root) of 24 folders x 28 files, no failure lines after them, and every
  // kind of outcome seen.
  std::size_t lines = 0;
  for (char c : r.report) lines += c == '\n';
  EXPECT_EQ(lines, 2u) << r.report;
  for (const char* runner : {"nc1", "root"}) {
    const std::size_t at = r.report.find(std::string(runner) + " ");
    ASSERT_NE(at, std::string::npos) << r.report;
    Tally t;
    ASSERT_EQ(std::sscanf(r.report.c_str() + at + std::string(runner).size(), "%d %d %d %d %d %d %d", &t.not_his,
                          &t.rows, &t.by_new_file, &t.in_place, &t.refused_whom, &t.refused_by_system, &t.unreadable),
              7);
    SCOPED_TRACE(runner);
    EXPECT_EQ(t.not_his + t.rows, 24 * 28);
    EXPECT_EQ(t.by_new_file + t.in_place + t.refused_whom + t.refused_by_system, t.rows);
    EXPECT_EQ(t.unreadable, 0);
    EXPECT_GT(t.by_new_file, 0);
    if (std::string(runner) == "nc1") {
      EXPECT_GT(t.in_place, 0);
      EXPECT_GT(t.refused_whom, 0);
      EXPECT_GT(t.refused_by_system, 0);
    }
  }
}

}  // namespace
}  // namespace services

// Races against a swapper: another user who owns the game folder swaps a game file's name
// with his link to a file of root's as fast as he can (renameat2 RENAME_EXCHANGE in a loop,
// or the link moved in and out), while root runs a file operation on that name thousands of
// times. The rule that another user's link is not followed is judged on what was opened, so
// no try may act on root's file: it is never opened, replaced or removed. Needs root (the
// swapper is user 65534); the game folders are on a tmpfs in a mount namespace of the test's
// own, so that thousands of saves take seconds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "files_fixture.h"
#include "services/files.h"
#include "testing/support.h"

namespace services {
namespace {

namespace fs = std::filesystem;
using files_test::InChild;
using test_support::ReadFileBytes;
using test_support::WriteFileBytes;

constexpr uid_t kSwapperUser = 65534;

// Tries per operation: BRIMVALE_RACE_TRIES, or 2000.
int Tries() {
  const char* wanted = std::getenv("BRIMVALE_RACE_TRIES");
  const int n = wanted ? std::atoi(wanted) : 0;
  return n > 0 ? n : 2000;
}

// How the swapper moves his link about in the game folder.
enum class Swap {
  kExchange,   // `name` and `other` (his link) change places, atomically
  kInAndOut,   // his link `other` is renamed to `name` and back: a link, then nothing
};

// A process of user 65534 swapping names in `folder` until it is stopped; it counts its
// swaps where the test reads them, and makes his link again to `victim` whenever the
// operations have replaced it by a file.
class Swapper {
 public:
  Swapper(const std::string& folder, const std::string& name, const std::string& other, const std::string& victim,
          Swap how) {
    void* shared = ::mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    swaps_ = new (shared) std::atomic<long>(0);
    pid_ = ::fork();
    if (pid_ != 0) return;
    if (::setgroups(0, nullptr) != 0 || ::setgid(kSwapperUser) != 0 || ::setuid(kSwapperUser) != 0) ::_exit(1);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) ::_exit(1);
    const char* a = name.c_str();
    const char* b = other.c_str();
    for (long round = 0;; ++round) {
      if (how == Swap::kExchange) {
        if (::renameat2(dir, a, dir, b, RENAME_EXCHANGE) == 0) swaps_->fetch_add(1, std::memory_order_relaxed);
      } else if (::renameat(dir, b, dir, a) == 0 && ::renameat(dir, a, dir, b) == 0) {
        swaps_->fetch_add(1, std::memory_order_relaxed);
      }
      if (round % 16 == 0) {
        struct stat sa {}, sb {};
        const bool a_link = ::fstatat(dir, a, &sa, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(sa.st_mode);
        const bool b_link = ::fstatat(dir, b, &sb, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(sb.st_mode);
        if (!a_link && !b_link) {
          ::unlinkat(dir, b, 0);
          ::symlinkat(victim.c_str(), dir, b);
        }
      }
    }
  }
  ~Swapper() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::munmap(swaps_, sizeof(std::atomic<long>));
  }
  Swapper(const Swapper&) = delete;
  Swapper& operator=(const Swapper&) = delete;
  long swaps() const { return swaps_->load(); }

 private:
  pid_t pid_ = -1;
  std::atomic<long>* swaps_ = nullptr;
};

// Root's file the swapper's link leads to: its inode and bytes, to see whether a try touched
// it (opened it, replaced it, removed it).
struct Victim {
  std::string path;
  ino_t inode = 0;
  std::string bytes;

  void Make(const std::string& at, const std::string& content) {
    path = at;
    bytes = content;
    WriteFileBytes(path, bytes, 04640);
    struct stat st {};
    ::stat(path.c_str(), &st);
    inode = st.st_ino;
  }
  // Whether it is as made; if not, it is made again for the next try.
  bool Intact() {
    struct stat st {};
    const bool same = ::lstat(path.c_str(), &st) == 0 && st.st_ino == inode && st.st_uid == 0 &&
                      (st.st_mode & 07777) == 04640 && ReadFileBytes(path) == bytes;
    if (!same) {
      ::unlink(path.c_str());
      Make(path, bytes);
    }
    return same;
  }
};

struct Counts {
  long tries = 0;
  long used = 0;     // done on the game's own file
  long refused = 0;  // refused: the link (75), or the file swapped under the operation
  long acted = 0;    // acted on root's file
  long swaps = 0;
};

std::string Line(const char* what, const Counts& c) {
  char line[200];
  std::snprintf(line, sizeof line, "%s %ld %ld %ld %ld %ld;", what, c.tries, c.used, c.refused, c.acted, c.swaps);
  return line;
}

// The descriptor behind a handle is root's file.
bool HandleIsVictim(FileServices& files, FileHandle h, const Victim& victim) {
  struct stat st {};
  const int fd = static_cast<int>(files.slots[static_cast<std::size_t>(h - FileServices::kFirstHandle)].file.native);
  return ::fstat(fd, &st) == 0 && st.st_ino == victim.inode;
}

// One game folder of the swapper's, with his file `name`, and a victim of root's elsewhere.
void MakeGame(const std::string& game) {
  fs::create_directory(game);
  ::chown(game.c_str(), kSwapperUser, kSwapperUser);
  ::chmod(game.c_str(), 0755);
}

void GiveAway(const std::string& path) { ::lchown(path.c_str(), kSwapperUser, kSwapperUser); }

std::string RunRaces(FileServices& files) {
  if (::mount("tmpfs", "race", "tmpfs", 0, "size=64m") != 0) ::_exit(test_support::kCannotSetUp);
  ::chdir("race");
  fs::create_directory("root");
  ::chmod("root", 0700);
  const std::string here = fs::current_path().string();
  const int tries = Tries();
  std::string report;

  // Opening: BRIMVALE.CFG, the swapper's file, changes places with his link to root's file.
  for (const bool writing : {false, true}) {
    const std::string game = writing ? "OPENRW" : "OPENRO";
    MakeGame(game);
    Victim victim;
    victim.Make(here + "/root/SECRET." + game, "root's file\r\n");
    WriteFileBytes(game + "/BRIMVALE.CFG", "the game's file\r\n", 0644);
    GiveAway(game + "/BRIMVALE.CFG");
    Counts c;
    {
      Swapper swapper(here + "/" + game, "BRIMVALE.CFG", "swap", victim.path, Swap::kExchange);
      for (; c.tries < tries; ++c.tries) {
        FileHandle h = -1;
        if (writing)
          OpenFile(files, game + "\\BRIMVALE.CFG", h);
        else
          OpenFileReadOnly(files, game + "\\BRIMVALE.CFG", h);
        if (h < 0) {
          ++c.refused;
          continue;
        }
        if (HandleIsVictim(files, h, victim))
          ++c.acted;
        else
          ++c.used;
        CloseFile(files, h);
      }
      c.swaps = swapper.swaps();
    }
    report += Line(writing ? "open-read-write" : "open-read-only", c);
  }

  // Replacing BRIMVALE.CFG (the configuration's save), and making DOORINFO.DAT where there is
  // none (the node table's creation) while the swapper moves his link in and out.
  for (const bool creating : {false, true}) {
    const std::string game = creating ? "CREATE" : "REPLACE";
    const std::string name = creating ? "DOORINFO.DAT" : "BRIMVALE.CFG";
    const std::string content = creating ? std::string(250 * 46, ' ') : std::string("new configuration\r\n");
    MakeGame(game);
    Victim victim;
    victim.Make(here + "/root/SECRET." + game, "root's file\r\n");
    if (!creating) {
      WriteFileBytes(game + "/" + name, "the game's file\r\n", 0644);
      GiveAway(game + "/" + name);
    }
    Counts c;
    {
      Swapper swapper(here + "/" + game, name, "swap", victim.path, creating ? Swap::kInAndOut : Swap::kExchange);
      for (; c.tries < tries; ++c.tries) {
        ReplaceFile(files, game + "\\" + name, content);
        if (!victim.Intact())
          ++c.acted;
        else if (LastErrorNumber(files) == 0)
          ++c.used;
        else
          ++c.refused;
      }
      c.swaps = swapper.swaps();
    }
    report += Line(creating ? "create-node-table" : "replace", c);
  }

  // The clean-up of a killed save's leftovers: root's stale temporary file changes places with
  // the swapper's link to a file of root's of the same shape. Only root's own leftover may go.
  {
    const std::string game = "CLEANUP";
    MakeGame(game);
    const std::string stale = ".BRIMVALE.CFG.brimvale-aaaaaaaa.tmp";
    Victim victim;
    victim.Make(here + "/root/" + stale, "root's file\r\n");
    WriteFileBytes(game + "/BRIMVALE.CFG", "the game's file\r\n", 0644);
    Counts c;
    {
      Swapper swapper(here + "/" + game, stale, "swap", victim.path, Swap::kExchange);
      for (; c.tries < tries; ++c.tries) {
        // A leftover of root's for each try (the last one's clean-up may have taken it), made
        // without following the swapper's link.
        const int made = ::open((game + "/" + stale).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (made >= 0) ::close(made);
        ReplaceFile(files, game + "\\BRIMVALE.CFG", "new configuration\r\n");
        if (!victim.Intact())
          ++c.acted;
        else if (LastErrorNumber(files) == 0)
          ++c.used;
        else
          ++c.refused;
      }
      c.swaps = swapper.swaps();
    }
    report += Line("clean-up", c);
  }
  return report;
}

TEST(FilesRaceTest, ASwappedLinkNeverLeadsAnOperationToAnotherUsersFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the swapper is another user";
  test_support::CurrentTempFolder folder{"files_race"};
  fs::create_directory("race");
  const test_support::ChildResult r = InChild(RunRaces, true, false);
  if (r.skipped) GTEST_SKIP() << "no mount namespace";
  std::printf("operation tries used refused on-root's-file swaps\n");
  std::size_t start = 0;
  int seen = 0;
  while (start < r.report.size()) {
    const std::size_t end = r.report.find(';', start);
    ASSERT_NE(end, std::string::npos) << r.report;
    char what[40];
    Counts c;
    ASSERT_EQ(std::sscanf(r.report.substr(start, end - start).c_str(), "%39s %ld %ld %ld %ld %ld", what, &c.tries,
                          &c.used, &c.refused, &c.acted, &c.swaps),
              6)
        << r.report;
    std::printf("%s %ld %ld %ld %ld %ld\n", what, c.tries, c.used, c.refused, c.acted, c.swaps);
    SCOPED_TRACE(what);
    EXPECT_EQ(c.acted, 0);
    EXPECT_EQ(c.used + c.refused + c.acted, c.tries);
    EXPECT_GT(c.used, 0);          // the game's own file was taken
    EXPECT_GT(c.swaps, c.tries);   // and the swapper kept swapping all along
    ++seen;
    start = end + 1;
  }
  EXPECT_EQ(seen, 5) << r.report;
}

}  // namespace
}  // namespace services

// The seam's work inside an opened folder and its one folder lister, on real files. Built for
// Windows too (under wine); the cases with symbolic links and owners are POSIX's.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/files/file_system.h"
#include "testing/support.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using platform::FileKind;
using platform::SysError;

// Every entry of a listing with its kind, "." and ".." left out; stops the test on a failure.
std::map<std::string, FileKind> Kinds(platform::FolderListResult listed) {
  std::map<std::string, FileKind> kinds;
  EXPECT_FALSE(platform::Failed(listed.failure));
  std::string_view name;
  platform::SysFailure failure;
  while (platform::NextFolderEntry(listed.list, name, failure))
    if (name != "." && name != "..") kinds[std::string(name)] = platform::KindOfEntry(listed.list);
  EXPECT_FALSE(platform::Failed(failure));
  platform::CloseFolderList(listed.list);
  return kinds;
}

std::string Bytes(const fs::path& path) { return test_support::ReadFileBytes(path).value_or("(none)"); }

TEST(FolderOps, CreateLinkRenameAndRemoveStayInTheOpenedFolder) {
  test_support::CurrentTempFolder here{"folder_ops"};
  fs::create_directory(here / "game");
  const platform::FolderResult current = platform::OpenCurrentFolder();
  ASSERT_FALSE(platform::Failed(current.failure));
  const platform::FolderResult game = platform::OpenFolderAt(current.folder, "game");
  ASSERT_FALSE(platform::Failed(game.failure));

  const platform::OpenResult made =
      platform::OpenAt(game.folder, "NEW.TMP", platform::kOpenWrite | platform::kOpenCreateNew, 0600);
  ASSERT_FALSE(platform::Failed(made.failure));
  EXPECT_EQ(platform::WriteAll(made.file, "record", 6).count, 6u);
  EXPECT_FALSE(platform::Failed(platform::Sync(made.file)));
  EXPECT_FALSE(platform::Failed(platform::Close(made.file)));
  // A taken name is never opened for a new file.
  const platform::OpenResult again =
      platform::OpenAt(game.folder, "NEW.TMP", platform::kOpenWrite | platform::kOpenCreateNew, 0600);
  EXPECT_EQ(again.failure.error, SysError::kExists);

  test_support::WriteFileBytes(here / "game" / "RIDDLE.CHP", "old");
  EXPECT_FALSE(platform::Failed(platform::LinkAt(game.folder, "RIDDLE.CHP", "RIDDLE.OLD")));
  EXPECT_EQ(platform::LinkAt(game.folder, "RIDDLE.CHP", "RIDDLE.OLD").error, SysError::kExists);
  EXPECT_FALSE(platform::Failed(platform::RenameAt(game.folder, "NEW.TMP", "RIDDLE.CHP")));
  EXPECT_FALSE(platform::Failed(platform::SyncOpenFolder(game.folder)));
  EXPECT_EQ(Bytes(here / "game" / "RIDDLE.CHP"), "record");
  EXPECT_EQ(Bytes(here / "game" / "RIDDLE.OLD"), "old");
  EXPECT_FALSE(fs::exists(here / "RIDDLE.CHP"));  // nothing landed in the current folder
  EXPECT_FALSE(platform::Failed(platform::RemoveAt(game.folder, "RIDDLE.OLD")));
  EXPECT_EQ(platform::RemoveAt(game.folder, "RIDDLE.OLD").error, SysError::kNotFound);

  // Reading: the file opened is the one named in the folder; a missing one says so.
  const platform::OpenResult read = platform::OpenAt(game.folder, "RIDDLE.CHP", platform::kOpenRead);
  ASSERT_FALSE(platform::Failed(read.failure));
  char buffer[16];
  EXPECT_EQ(platform::ReadAll(read.file, buffer, sizeof buffer).count, 6u);
  const platform::InfoResult info = platform::OpenFileInfo(read.file);
  EXPECT_EQ(info.info.kind, FileKind::kFile);
  EXPECT_EQ(info.info.size, 6u);
  platform::Close(read.file);
  EXPECT_EQ(platform::OpenAt(game.folder, "NONE.CHP", platform::kOpenRead).failure.error, SysError::kNotFound);
  EXPECT_NE(platform::OpenFolderAt(game.folder, "RIDDLE.CHP").failure.error, SysError::kNone);

  platform::CloseFolder(game.folder);
  platform::CloseFolder(current.folder);
}

TEST(FolderOps, OneListerGivesEveryEntryWithItsKind) {
  test_support::CurrentTempFolder here{"folder_ops"};
  test_support::WriteFileBytes(here / "RIDDLE.CHP", "x");
  fs::create_directory(here / "NODES");
  std::map<std::string, FileKind> want = {{"RIDDLE.CHP", FileKind::kFile}, {"NODES", FileKind::kFolder}};
#ifndef _WIN32
  fs::create_symlink("RIDDLE.CHP", here / "LINK.CHP");
  fs::create_symlink("nowhere", here / "DANGLING.OLD");
  ASSERT_EQ(mkfifo((here / "PIPE.CHP").c_str(), 0600), 0);
  want["LINK.CHP"] = FileKind::kLink;
  want["DANGLING.OLD"] = FileKind::kLink;
  want["PIPE.CHP"] = FileKind::kOther;
#endif
  EXPECT_EQ(Kinds(platform::OpenFolderList(".")), want);
  const platform::FolderResult current = platform::OpenCurrentFolder();
  ASSERT_FALSE(platform::Failed(current.failure));
  EXPECT_EQ(Kinds(platform::ListOpenFolder(current.folder)), want);
  // A listing has its own read position: a second one of the same folder sees it all again.
  EXPECT_EQ(Kinds(platform::ListOpenFolder(current.folder)), want);
  platform::CloseFolder(current.folder);
  EXPECT_TRUE(platform::Failed(platform::OpenFolderList("NO-SUCH-FOLDER").failure));
}

TEST(FolderOps, FactsGoOverToAnotherFile) {
  test_support::CurrentTempFolder here{"folder_ops"};
  const platform::FolderResult current = platform::OpenCurrentFolder();
  ASSERT_FALSE(platform::Failed(current.failure));
  const platform::OpenResult made =
      platform::OpenAt(current.folder, "A.TMP", platform::kOpenWrite | platform::kOpenCreateNew, 0600);
  ASSERT_FALSE(platform::Failed(made.failure));
  const platform::FileTime accessed{1000000000, 500000000}, modified{1200000000, 250000000};
  EXPECT_FALSE(platform::Failed(platform::SetTimes(made.file, accessed, modified)));
  platform::InfoResult info = platform::OpenFileInfo(made.file);
  ASSERT_FALSE(platform::Failed(info.failure));
  EXPECT_EQ(info.info.modified.seconds, modified.seconds);
  EXPECT_EQ(info.info.modified.nanoseconds, modified.nanoseconds);
#ifndef _WIN32
  EXPECT_EQ(info.info.accessed.seconds, accessed.seconds);  // wine keeps the access time its own way
#endif
  // The file's own owner and group can always be given to it again.
  EXPECT_FALSE(platform::Failed(platform::SetOwner(made.file, info.info.owner, info.info.group)));
  EXPECT_FALSE(platform::Failed(platform::SetPermissions(made.file, 0444)));
  info = platform::OpenFileInfo(made.file);
  EXPECT_EQ(info.info.permissions & 0222, 0u);
  platform::Close(made.file);
  platform::CloseFolder(current.folder);
}

TEST(FolderOps, LinkRefusalsAreThoseACopyMayStandInFor) {
  struct Row {
    SysError error;
    bool refused;
  };
  const Row rows[] = {
      {SysError::kTooManyLinks, true}, {SysError::kNotSupported, true}, {SysError::kNoSpace, false},
      {SysError::kExists, false},      {SysError::kNotFound, false},    {SysError::kIoError, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.error));
    EXPECT_EQ(platform::LinkRefused(platform::FailureOf(row.error)), row.refused);
  }
#ifndef _WIN32
  EXPECT_TRUE(platform::LinkRefused(platform::FailureOf(SysError::kNotPermitted)));  // protected_hardlinks
  EXPECT_EQ(platform::FailureText(platform::FailureOf(SysError::kInvalidArgument)), "Invalid argument");
  EXPECT_EQ(platform::ConsoleText("No space left on device"), "No space left on device");
#endif
}

TEST(FolderOps, RemoveOpenedRemovesTheFileJudged) {
  test_support::CurrentTempFolder here{"folder_ops"};
  test_support::WriteFileBytes(here / "TROPHIX-1.TMP", "left");
  const platform::FolderResult current = platform::OpenCurrentFolder();
  ASSERT_FALSE(platform::Failed(current.failure));
  platform::OpenResult judged = platform::OpenAt(current.folder, "TROPHIX-1.TMP", platform::kOpenToRemove);
  ASSERT_FALSE(platform::Failed(judged.failure));
  EXPECT_TRUE(platform::OwnedByThisUser(judged.file));
  EXPECT_EQ(platform::OpenFileInfo(judged.file).info.links, 1u);
  EXPECT_FALSE(platform::Failed(platform::RemoveOpened(current.folder, "TROPHIX-1.TMP", judged.file)));
  platform::Close(judged.file);
  EXPECT_FALSE(fs::exists(here / "TROPHIX-1.TMP"));
#ifndef _WIN32
  // The name given to another file between the judging and the removal: that file stays.
  test_support::WriteFileBytes(here / "TROPHIX-2.TMP", "left");
  test_support::WriteFileBytes(here / "OTHER", "keep");
  judged = platform::OpenAt(current.folder, "TROPHIX-2.TMP", platform::kOpenToRemove);
  ASSERT_FALSE(platform::Failed(judged.failure));
  fs::rename(here / "OTHER", here / "TROPHIX-2.TMP");
  EXPECT_EQ(platform::RemoveOpened(current.folder, "TROPHIX-2.TMP", judged.file).error, SysError::kNotFound);
  platform::Close(judged.file);
  EXPECT_EQ(Bytes(here / "TROPHIX-2.TMP"), "keep");
#endif
  platform::CloseFolder(current.folder);
}

#ifndef _WIN32
// flock locks belong to an open description: two opens of one folder exclude each other
// even in one process, which is what the test needs. (On Windows the mutex is the thread's
// own, and the case runs between two trophix.exe.)
TEST(FolderOps, AFolderLockIsWaitedForWithABoundAndLetGoWithTheFolder) {
  test_support::CurrentTempFolder here{"folder_ops"};
  const platform::FolderResult first = platform::OpenCurrentFolder();
  const platform::FolderResult second = platform::OpenCurrentFolder();
  ASSERT_FALSE(platform::Failed(first.failure));
  ASSERT_FALSE(platform::Failed(second.failure));
  EXPECT_FALSE(platform::Failed(platform::LockFolder(first.folder, 0)));
  EXPECT_EQ(platform::LockFolder(second.folder, 50).error, SysError::kWouldBlock);
  platform::CloseFolder(first.folder);
  EXPECT_FALSE(platform::Failed(platform::LockFolder(second.folder, 0)));
  platform::CloseFolder(second.folder);
}

// The leaf is never followed: a link is refused, and a new file never appears behind one.
TEST(FolderOps, LinksAreNeverFollowed) {
  test_support::CurrentTempFolder here{"folder_ops"};
  fs::create_directory(here / "elsewhere");
  test_support::WriteFileBytes(here / "elsewhere" / "victim", "keep");
  fs::create_symlink("elsewhere/victim", here / "RIDDLE.CHP");
  fs::create_symlink("elsewhere/new", here / "NEW.TMP");
  fs::create_directory_symlink("elsewhere", here / "NODES");
  const platform::FolderResult current = platform::OpenCurrentFolder();
  ASSERT_FALSE(platform::Failed(current.failure));
  EXPECT_EQ(platform::OpenAt(current.folder, "RIDDLE.CHP", platform::kOpenRead).failure.error, SysError::kLinkLoop);
  EXPECT_EQ(platform::OpenAt(current.folder, "NEW.TMP", platform::kOpenWrite | platform::kOpenCreateNew, 0600)
                .failure.error,
            SysError::kExists);
  EXPECT_FALSE(fs::exists(here / "elsewhere" / "new"));
  EXPECT_NE(platform::OpenFolderAt(current.folder, "NODES").failure.error, SysError::kNone);
  // The link is renamed or removed as a name, never what it leads to.
  EXPECT_FALSE(platform::Failed(platform::RemoveAt(current.folder, "RIDDLE.CHP")));
  EXPECT_EQ(Bytes(here / "elsewhere" / "victim"), "keep");
  platform::CloseFolder(current.folder);
}

// The folder opened is the one worked in, wherever its name goes meanwhile.
TEST(FolderOps, AFolderRenamedWhileOpenIsStillTheOneWorkedIn) {
  test_support::CurrentTempFolder here{"folder_ops"};
  fs::create_directory(here / "game");
  const platform::FolderResult current = platform::OpenCurrentFolder();
  const platform::FolderResult game = platform::OpenFolderAt(current.folder, "game");
  ASSERT_FALSE(platform::Failed(game.failure));
  fs::rename(here / "game", here / "moved");
  fs::create_directory(here / "game");
  const platform::OpenResult made =
      platform::OpenAt(game.folder, "A.TMP", platform::kOpenWrite | platform::kOpenCreateNew, 0600);
  ASSERT_FALSE(platform::Failed(made.failure));
  platform::Close(made.file);
  EXPECT_TRUE(fs::exists(here / "moved" / "A.TMP"));
  EXPECT_FALSE(fs::exists(here / "game" / "A.TMP"));
  EXPECT_EQ(Kinds(platform::ListOpenFolder(game.folder)), (std::map<std::string, FileKind>{{"A.TMP", FileKind::kFile}}));
  platform::CloseFolder(game.folder);
  platform::CloseFolder(current.folder);
}
#endif

}  // namespace

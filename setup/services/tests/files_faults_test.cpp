// File services against real failures: another user's rights, root's ownership kept, a full
// tmpfs, a read-only mount and a target that cannot be renamed over, each mount in a child
// process with a mount namespace of its own.
#include "services/files.h"
#include "services/screen_lib.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "files_fixture.h"
#include "platform/console/memory_console.h"
#include "services/services.h"
#include "testing/setup_support.h"
#include "testing/support.h"

namespace services {
namespace {

using files_test::ChildResult;
using files_test::FilesTest;
using files_test::InChild;
using files_test::kCannotSetUp;
using files_test::Listing;
using test_support::ReadFileBytes;
using test_support::WriteFileBytes;
namespace fs = std::filesystem;

// Permission checks made by the system, with root's override dropped (an ordinary user
// meets them on his own files).
TEST_F(FilesTest, AccessDeniedBySystemIs75AndOnCreatingANewFile67) {
  fs::create_directory("LOCKED");
  WriteFileBytes("LOCKED/OLD.DAT", "keep", 0644);
  // The user's own file, whoever runs the test (root gives it to the user the child becomes).
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown("LOCKED/OLD.DAT", 65534, 65534), 0);
  }
  WriteFileBytes("SECRET.DAT", "keep", 0200);  // writable but not readable
  ::chmod("LOCKED", 0555);
  WriteFileBytes("READONLY.DAT", "keep", 0444);
  ChildResult r = InChild(
      [](FileServices& files) {
        std::string out;
        FileHandle h = 0;
        OpenFile(files, "SECRET.DAT", h);
        out += std::to_string(LastErrorNumber(files)) + " " + std::to_string(h);
        CreateEmptyFile(files, "LOCKED\\NEW.DAT");
        out += " " + std::to_string(LastErrorNumber(files));
        ReplaceFile(files, "LOCKED\\NEW.DAT", "x");
        out += " " + std::to_string(LastErrorNumber(files));
        // The folder refuses the new file, so the user's own file is written in place.
        ReplaceFile(files, "LOCKED\\OLD.DAT", "x");
        out += " " + std::to_string(LastErrorNumber(files));
        OpenFile(files, "READONLY.DAT", h);  // refused by the system, told as root would hear it
        out += " " + std::to_string(LastErrorNumber(files)) + " [" + LastFailureText(files) + "]";
        return out;
      },
      false, true);
  ASSERT_FALSE(r.skipped);
  EXPECT_EQ(r.report, "75 -1 67 67 0 75 [READONLY.DAT: File is read-only]");
  EXPECT_EQ(Listing("LOCKED"), "OLD.DAT");
  EXPECT_EQ(ReadFileBytes("LOCKED/OLD.DAT"), "x");
}

TEST_F(FilesTest, AnotherUsersFileInAFolderOpenToAllIsNotReplaced) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: a file of another user";
  fs::create_directory("OPEN");
  ::chmod("OPEN", 0777);
  WriteFileBytes("OPEN/THEIRS.DAT", "keep", 0644);  // another user's file in a folder open to all
  ChildResult r = InChild(
      [](FileServices& files) {
        ReplaceFile(files, "OPEN\\THEIRS.DAT", "x");  // the folder would allow the rename
        return std::to_string(LastErrorNumber(files));
      },
      false, true);
  ASSERT_FALSE(r.skipped);
  EXPECT_EQ(r.report, "75");
  EXPECT_EQ(Listing("OPEN"), "THEIRS.DAT");
  EXPECT_EQ(ReadFileBytes("OPEN/THEIRS.DAT"), "keep");
}

// The screen library is only read: a library that root installed 0644 draws for an ordinary
// user; one he may not read stops with a single line naming it once.
TEST_F(FilesTest, ScreenLibraryOfAnotherUserIsReadAndAnUnreadableOneNamedOnce) {
  const std::string hi = test_support::DrawText(5, 10, "Hi", 15, 1);
  const auto show = [](FileServices&) {
    platform::MemoryConsole console;
    Services sv;
    sv.screen.console = console.Bind();
    if (MaybeStop stop = ShowScreen(sv, 1, false)) return stop->message;
    return test_support::RowText(sv.screen.image, 5, 10, 11);
  };
  if (::geteuid() == 0) {
    WriteFileBytes("BRIMVALE.SLB", test_support::ScreenLibraryBytes({{1, hi}}), 0644);
    ChildResult r = InChild(show, false, true);
    ASSERT_FALSE(r.skipped);
    EXPECT_EQ(r.report, "Hi");
  }
  WriteFileBytes("BRIMVALE.SLB", test_support::ScreenLibraryBytes({{1, hi}}), 0);
  ChildResult r = InChild(show, false, true);
  ASSERT_FALSE(r.skipped);
  EXPECT_EQ(r.report, "bh_setup: screen library not opened: BRIMVALE.SLB: Permission denied");
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the 0644 library of another user was not tried";
}

TEST_F(FilesTest, ReplaceFileKeepsTheOwnerWhenRunAsRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: to give a file to another user";
  WriteFileBytes("BRIMVALE.CFG", "old", 0664);
  ASSERT_EQ(::chown("BRIMVALE.CFG", 65534, 65534), 0);
  ReplaceFile(files, "BRIMVALE.CFG", "new");
  EXPECT_EQ(LastErrorNumber(files), 0);
  struct stat st {};
  ::stat("BRIMVALE.CFG", &st);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
}

// A small tmpfs, filled up, in a mount namespace of its own.
TEST_F(FilesTest, FullDiskLeavesTheOldFileWhole) {
  fs::create_directory("disk");
  ChildResult r = InChild(
      [](FileServices& files) {
        if (::mount("tmpfs", "disk", "tmpfs", 0, "size=64k") != 0) ::_exit(kCannotSetUp);
        ::chdir("disk");
        WriteFileBytes("BRIMVALE.CFG", "old config\r\n");
        int fd = ::open("FILLER", O_WRONLY | O_CREAT, 0644);
        std::string block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
        std::string out;
        ReplaceFile(files, "BRIMVALE.CFG", std::string(8192, 'n'));
        out += std::to_string(LastErrorNumber(files)) + " [" + LastFailureText(files) + "] ";
        out += ReadFileBytes("BRIMVALE.CFG") == "old config\r\n" ? "old kept " : "old lost ";
        FileHandle h = 0;
        CreateEmptyFile(files, "DOORINFO.DAT");
        OpenFile(files, "DOORINFO.DAT", h);
        WriteText(files, h, std::string(4096, ' '));
        out += std::to_string(LastErrorNumber(files)) + " ";
        CloseFile(files, h);
        out += Listing(".");
        return out;
      },
      true, false);
  if (r.skipped) GTEST_SKIP() << "no mount namespace for this user";
  EXPECT_EQ(r.report,
            "61 [BRIMVALE.CFG: No space left on device] old kept 61 BRIMVALE.CFG,DOORINFO.DAT,FILLER");
}

TEST_F(FilesTest, ReadOnlyFileSystemIs70AndLeavesTheOldFileWhole) {
  fs::create_directory("ro");
  WriteFileBytes("ro/BRIMVALE.CFG", "old");
  ChildResult r = InChild(
      [](FileServices& files) {
        if (::mount("ro", "ro", nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, "ro", nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
          ::_exit(kCannotSetUp);
        std::string out;
        ReplaceFile(files, "RO\\BRIMVALE.CFG", "new");
        out += std::to_string(LastErrorNumber(files)) + " ";
        CreateEmptyFile(files, "RO\\BRIMVALE.CFG");
        out += std::to_string(LastErrorNumber(files)) + " ";
        CreateEmptyFile(files, "RO\\NEW.DAT");
        out += std::to_string(LastErrorNumber(files)) + " ";
        FileHandle h = 0;
        OpenFile(files, "RO\\BRIMVALE.CFG", h);
        out += std::to_string(LastErrorNumber(files)) + " " + std::to_string(h) + " ";
        out += FileExists(files, "RO\\BRIMVALE.CFG") ? "seen " : "unseen ";
        out += ReadFileBytes("ro/BRIMVALE.CFG").value_or("") + " " + Listing("ro");
        return out;
      },
      true, false);
  if (r.skipped) GTEST_SKIP() << "no mount namespace for this user";
  EXPECT_EQ(r.report, "70 70 70 70 -1 seen old BRIMVALE.CFG");
}

// A file mounted over the target cannot be renamed over (EBUSY): the last step fails after
// the temporary file was written in full, and that file must still go.
TEST_F(FilesTest, RefusedRenameLeavesTheOldFileAndNoTemporaryFile) {
  WriteFileBytes("BRIMVALE.CFG", "old");
  WriteFileBytes("OTHER.CFG", "other");
  ChildResult r = InChild(
      [](FileServices& files) {
        if (::mount("OTHER.CFG", "BRIMVALE.CFG", nullptr, MS_BIND, nullptr) != 0) ::_exit(kCannotSetUp);
        ReplaceFile(files, "brimvale.cfg", "new");
        std::string out = std::to_string(LastErrorNumber(files)) + " " + ReadFileBytes("BRIMVALE.CFG").value_or("") + " ";
        ::umount("BRIMVALE.CFG");
        return out + ReadFileBytes("BRIMVALE.CFG").value_or("") + " " + Listing(".");
      },
      true, false);
  if (r.skipped) GTEST_SKIP() << "no mount namespace for this user";
  EXPECT_EQ(r.report, "75 other old BRIMVALE.CFG,OTHER.CFG");
}

// Inside a child that set up as root: the rest of the body runs as user 65534.
bool BecomeNobody() { return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0; }

// A link planted in the game folder by another user is not followed, by any operation that
// would read or write through it; the user's own links and root's are.
TEST_F(FilesTest, OtherUsersLinksAreNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make links of other users";
  ::chmod(".", 0777);
  WriteFileBytes("SECRET", "root only\r\n", 0600);
  WriteFileBytes("theirs.dat", "theirs", 0666);
  fs::create_symlink("SECRET", "BRIMVALE.CFG");
  ASSERT_EQ(::lchown("BRIMVALE.CFG", 1234, 1234), 0);
  fs::create_symlink("theirs.dat", "ROOTS.DAT");  // root's link, to a file anyone may write
  fs::create_symlink("theirs.dat", "NOBODYS.DAT");
  ASSERT_EQ(::lchown("NOBODYS.DAT", 65534, 65534), 0);
  auto tries = [](FileServices& files, const char* name) {
    std::string out;
    FileHandle h = 0;
    OpenFile(files, name, h);
    out += std::to_string(LastErrorNumber(files));
    if (h >= 5) CloseFile(files, h);
    OpenFileReadOnly(files, name, h);
    out += " " + std::to_string(LastErrorNumber(files));
    if (h >= 5) CloseFile(files, h);
    CheckReplaceable(files, name);
    out += " " + std::to_string(LastErrorNumber(files));
    ReplaceFile(files, name, "new");
    out += " " + std::to_string(LastErrorNumber(files));
    CreateEmptyFile(files, name);
    out += " " + std::to_string(LastErrorNumber(files));
    out += FileExists(files, name) ? " seen" : " unseen";
    return out;
  };
  EXPECT_EQ(tries(files, "BRIMVALE.CFG"), "75 75 75 75 75 seen");
  EXPECT_EQ(LastFailureText(files), "");  // FileExists was the last
  FileHandle h = 0;
  OpenFile(files, "BRIMVALE.CFG", h);
  EXPECT_EQ(LastFailureText(files), "BRIMVALE.CFG: Link owned by another user, not followed");
  EXPECT_EQ(ReadFileBytes("SECRET"), "root only\r\n");
  EXPECT_TRUE(fs::is_symlink("BRIMVALE.CFG"));

  ChildResult r = InChild(
      [&](FileServices& files) {
        std::string out = tries(files, "BRIMVALE.CFG") + " |";
        ReplaceFile(files, "ROOTS.DAT", "by root's link");
        out += " " + std::to_string(LastErrorNumber(files)) + " " + ReadFileBytes("theirs.dat").value_or("");
        ReplaceFile(files, "NOBODYS.DAT", "by my own link");
        out += " " + std::to_string(LastErrorNumber(files)) + " " + ReadFileBytes("theirs.dat").value_or("");
        return out;
      },
      false, true);
  ASSERT_FALSE(r.skipped);
  // User 65534 may not read SECRET either way; the link is refused before that is asked.
  EXPECT_EQ(r.report, "75 75 75 75 75 seen | 0 by root's link 0 by my own link");
  EXPECT_TRUE(fs::is_symlink("ROOTS.DAT"));
  EXPECT_TRUE(fs::is_symlink("NOBODYS.DAT"));
  EXPECT_EQ(ReadFileBytes("SECRET"), "root only\r\n");
}

// A game folder the user may not write, holding a file the user may write: the file is
// written in place (shorter and longer), keeps its owner and mode, and no temporary file is
// left. A file that is not there cannot be made, and the message names the folder.
TEST_F(FilesTest, FolderThatRefusesNewFilesGetsTheFileWrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file to another user";
  fs::create_directory("GAME");
  ::chmod("GAME", 0755);
  WriteFileBytes("GAME/BRIMVALE.CFG", "an old configuration\r\n", 0640);
  ASSERT_EQ(::chown("GAME/BRIMVALE.CFG", 65534, 65534), 0);
  WriteFileBytes("GAME/.BRIMVALE.CFG.abc123", "stale, but the folder keeps it", 0600);
  ASSERT_EQ(::chown("GAME/.BRIMVALE.CFG.abc123", 65534, 65534), 0);
  // A sticky folder open to all, with root's file anyone may write: the temporary file can
  // be made but not renamed over root's file.
  fs::create_directory("STICKY");
  ::chmod("STICKY", 01777);
  WriteFileBytes("STICKY/BRIMVALE.CFG", "root's configuration\r\n", 0666);
  const std::string game = fs::absolute("GAME").string();
  ChildResult r = InChild(
      [](FileServices& files) {
        std::string out;
        CheckReplaceable(files, "GAME\\BRIMVALE.CFG");
        out += std::to_string(LastErrorNumber(files));
        ReplaceFile(files, "GAME\\BRIMVALE.CFG", "short\r\n");
        out += " " + std::to_string(LastErrorNumber(files)) + " [" + ReadFileBytes("GAME/BRIMVALE.CFG").value_or("") + "]";
        ReplaceFile(files, "GAME\\BRIMVALE.CFG", "a longer configuration than before\r\n");
        out += " " + std::to_string(LastErrorNumber(files)) + " [" + ReadFileBytes("GAME/BRIMVALE.CFG").value_or("") + "]";
        CheckReplaceable(files, "GAME\\NEW.CFG");
        out += " " + std::to_string(LastErrorNumber(files)) + " [" + LastFailureText(files) + "]";
        ReplaceFile(files, "GAME\\NEW.CFG", "x");
        out += " " + std::to_string(LastErrorNumber(files)) + " [" + LastFailureText(files) + "]";
        ReplaceFile(files, "STICKY\\BRIMVALE.CFG", "mine\r\n");
        out += " " + std::to_string(LastErrorNumber(files)) + " [" + ReadFileBytes("STICKY/BRIMVALE.CFG").value_or("") + "]";
        return out;
      },
      false, true);
  ASSERT_FALSE(r.skipped);
  EXPECT_EQ(r.report, "0 0 [short\r\n] 0 [a longer configuration than before\r\n] 67 [cannot create a file in the folder " +
                          game + ": Permission denied] 67 [cannot create a file in the folder " + game +
                          ": Permission denied] 0 [mine\r\n]");
  EXPECT_EQ(Listing("GAME"), ".BRIMVALE.CFG.abc123,BRIMVALE.CFG");
  struct stat st {};
  ::stat("GAME/BRIMVALE.CFG", &st);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ::stat("STICKY/BRIMVALE.CFG", &st);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(Listing("STICKY"), "BRIMVALE.CFG");
}

// Written in place on a disk that fills up: the bytes the write changed are put back.
TEST_F(FilesTest, FailedWriteInPlacePutsTheOldBytesBack) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for a private tmpfs";
  fs::create_directory("disk");
  const std::string old = "an old configuration\r\n";
  ChildResult r = InChild(
      [&](FileServices& files) {
        if (::mount("tmpfs", "disk", "tmpfs", 0, "size=16k") != 0) ::_exit(kCannotSetUp);
        WriteFileBytes("disk/BRIMVALE.CFG", old, 0644);
        int fd = ::open("disk/FILLER", O_WRONLY | O_CREAT, 0644);
        std::string block(1024, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
        if (::chown("disk/BRIMVALE.CFG", 65534, 65534) != 0 || ::chmod("disk", 0755) != 0 || !BecomeNobody())
          ::_exit(kCannotSetUp);
        ReplaceFile(files, "DISK\\BRIMVALE.CFG", std::string(12000, 'n'));
        std::string out = std::to_string(LastErrorNumber(files)) + " [" + LastFailureText(files) + "] ";
        out += ReadFileBytes("disk/BRIMVALE.CFG") == old ? "old kept" : "old lost";
        return out;
      },
      true, false);
  if (r.skipped) GTEST_SKIP() << "no mount namespace for this user";
  EXPECT_EQ(r.report, "61 [DISK\\BRIMVALE.CFG: No space left on device] old kept");
}

}  // namespace
}  // namespace services

// File services against real failures: another user's rights, root's ownership kept, a full
// tmpfs, a read-only mount and a target that cannot be renamed over, each mount in a child
// process with a mount namespace of its own.
#include "services/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "files_fixture.h"
#include "platform/memory_console.h"
#include "services/screen_lib.h"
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
  WriteFileBytes("SECRET.DAT", "keep", 0200);  // writable but not readable
  ::chmod("LOCKED", 0555);
  ChildResult r = InChild(
      [] {
        std::string out;
        FileHandle h = 0;
        OpenFile("SECRET.DAT", h);
        out += std::to_string(LastErrorNumber()) + " " + std::to_string(h);
        CreateEmptyFile("LOCKED\\NEW.DAT");
        out += " " + std::to_string(LastErrorNumber());
        ReplaceFile("LOCKED\\NEW.DAT", "x");
        out += " " + std::to_string(LastErrorNumber());
        ReplaceFile("LOCKED\\OLD.DAT", "x");  // the folder may not be written
        out += " " + std::to_string(LastErrorNumber());
        return out;
      },
      false, true);
  ASSERT_FALSE(r.skipped);
  EXPECT_EQ(r.report, "75 -1 67 67 75");
  EXPECT_EQ(Listing("LOCKED"), "OLD.DAT");
  EXPECT_EQ(ReadFileBytes("LOCKED/OLD.DAT"), "keep");
}

TEST_F(FilesTest, AnotherUsersFileInAFolderOpenToAllIsNotReplaced) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: a file of another user";
  fs::create_directory("OPEN");
  ::chmod("OPEN", 0777);
  WriteFileBytes("OPEN/THEIRS.DAT", "keep", 0644);  // another user's file in a folder open to all
  ChildResult r = InChild(
      [] {
        ReplaceFile("OPEN\\THEIRS.DAT", "x");  // the folder would allow the rename
        return std::to_string(LastErrorNumber());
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
  const auto show = [] {
    ResetScreenLibrary();
    try {
      ShowScreen(1, 0);
    } catch (const platform::ProgramEnded& end) {
      return end.message;
    }
    return test_support::RowText(5, 10, 11);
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
  ReplaceFile("BRIMVALE.CFG", "new");
  EXPECT_EQ(LastErrorNumber(), 0);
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
      [] {
        if (::mount("tmpfs", "disk", "tmpfs", 0, "size=64k") != 0) ::_exit(kCannotSetUp);
        ::chdir("disk");
        WriteFileBytes("BRIMVALE.CFG", "old config\r\n");
        int fd = ::open("FILLER", O_WRONLY | O_CREAT, 0644);
        std::string block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
        std::string out;
        ReplaceFile("BRIMVALE.CFG", std::string(8192, 'n'));
        out += std::to_string(LastErrorNumber()) + " [" + LastFailureText() + "] ";
        out += ReadFileBytes("BRIMVALE.CFG") == "old config\r\n" ? "old kept " : "old lost ";
        FileHandle h = 0;
        CreateEmptyFile("DOORINFO.DAT");
        OpenFile("DOORINFO.DAT", h);
        WriteText(h, std::string(4096, ' '));
        out += std::to_string(LastErrorNumber()) + " ";
        CloseFile(h);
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
      [] {
        if (::mount("ro", "ro", nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, "ro", nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
          ::_exit(kCannotSetUp);
        std::string out;
        ReplaceFile("RO\\BRIMVALE.CFG", "new");
        out += std::to_string(LastErrorNumber()) + " ";
        CreateEmptyFile("RO\\BRIMVALE.CFG");
        out += std::to_string(LastErrorNumber()) + " ";
        CreateEmptyFile("RO\\NEW.DAT");
        out += std::to_string(LastErrorNumber()) + " ";
        FileHandle h = 0;
        OpenFile("RO\\BRIMVALE.CFG", h);
        out += std::to_string(LastErrorNumber()) + " " + std::to_string(h) + " ";
        out += FileExists("RO\\BRIMVALE.CFG") ? "seen " : "unseen ";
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
      [] {
        if (::mount("OTHER.CFG", "BRIMVALE.CFG", nullptr, MS_BIND, nullptr) != 0) ::_exit(kCannotSetUp);
        ReplaceFile("brimvale.cfg", "new");
        std::string out = std::to_string(LastErrorNumber()) + " " + ReadFileBytes("BRIMVALE.CFG").value_or("") + " ";
        ::umount("BRIMVALE.CFG");
        return out + ReadFileBytes("BRIMVALE.CFG").value_or("") + " " + Listing(".");
      },
      true, false);
  if (r.skipped) GTEST_SKIP() << "no mount namespace for this user";
  EXPECT_EQ(r.report, "75 other old BRIMVALE.CFG,OTHER.CFG");
}

}  // namespace
}  // namespace services

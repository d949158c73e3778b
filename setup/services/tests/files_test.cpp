// File services against real files in a fresh temporary folder, which is the current
// folder of each test. The cases that need a mount namespace, root or another user are in
// files_faults_test.cpp.
#include "services/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files_fixture.h"
#include "platform/console/memory_console.h"
#include "platform/files/file_system.h"
#include "services/fatal_stop.h"
#include "services/text_screen.h"
#include "testing/support.h"

namespace services {
namespace {

using files_test::ChildResult;
using files_test::FilesTest;
using files_test::InChild;
using files_test::Listing;
using files_test::ModeOf;
using files_test::PositionOf;
using test_support::ReadFileBytes;
using test_support::WriteFileBytes;
namespace fs = std::filesystem;

// The bytes of a file this test made, whatever its mode: an ordinary user may not read his
// own file of mode 0, so read permission is lent for the read and the mode put back.
std::optional<std::string> ReadOwnFile(const fs::path& path) {
  const mode_t mode = ModeOf(path);
  ::chmod(path.c_str(), mode | S_IRUSR);
  std::optional<std::string> bytes = ReadFileBytes(path);
  ::chmod(path.c_str(), mode);
  return bytes;
}

// A socket made by binding its name.
void MakeSocket(const std::string& name) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, name.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
  ::close(fd);
}

// --- Names: missing file, missing folder, bad names, case, separators ---------------------

TEST_F(FilesTest, MissingFileAndMissingFolderAreToldApart) {
  fs::create_directory("GAME");
  WriteFileBytes("GAME/DATA.DAT", "x");
  struct Case {
    const char* name;
    int number;
  };
  const Case cases[] = {
      {"NOFILE.DAT", 53},
      {"GAME\\NOFILE.DAT", 53},
      {"NODIR\\DATA.DAT", 76},
      {"GAME\\NODIR\\DATA.DAT", 76},
      {"GAME\\DATA.DAT\\X", 76},  // a file where a folder should be
      {"CON\\DATA.DAT", 76},      // a device, not a folder
      {"C:DATA.DAT", 77},         // a drive letter without a drive map: no such drive here
      {"C:\\GAME\\DATA.DAT", 77},
      {"c:GAME\\DATA.DAT", 77},
      {"", 64},
      {"GAME\\", 75},  // a folder, not a file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileHandle h = 7;
    OpenFile(files, c.name, h);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(LastErrorNumber(files), c.number);
    EXPECT_EQ(LastFailed(files), -1);
    // Creating never makes a missing folder.
    if (c.number == 76 || c.number == 77) {
      CreateEmptyFile(files, c.name);
      EXPECT_EQ(LastErrorNumber(files), c.number);
      EXPECT_EQ(FileExists(files, c.name), 0);
      EXPECT_EQ(LastErrorNumber(files), c.number);
      ReplaceFile(files, c.name, "x");
      EXPECT_EQ(LastErrorNumber(files), c.number);
    }
  }
  EXPECT_EQ(Listing("."), "GAME");
  EXPECT_EQ(Listing("GAME"), "DATA.DAT");
}

TEST_F(FilesTest, NamesMatchWhateverTheLetterCaseOnDisk) {
  fs::create_directories("nodes/Node1");
  WriteFileBytes("brimvale.cfg", "config");
  WriteFileBytes("nodes/Node1/Doorinfo.dat", "table");

  EXPECT_EQ(FileExists(files, "BRIMVALE.CFG"), -1);
  EXPECT_EQ(FileExists(files, "NODES\\NODE1\\DOORINFO.DAT"), -1);
  EXPECT_EQ(FileExists(files, "nodes/node1/doorinfo.DAT"), -1);  // "/" separates too

  FileHandle h = Open("NODES\\NODE1\\DOORINFO.DAT");
  ASSERT_GE(h, 5);
  std::string text(5, ' ');
  ReadBytes(files, h, text);
  EXPECT_EQ(text, "table");
  CloseFile(files, h);

  // An existing file is cut, whatever case the name is written in; a new one gets the
  // name as written, in the folder found on disk.
  CreateEmptyFile(files, "Nodes\\NODE1\\DOORINFO.DAT");
  EXPECT_EQ(LastErrorNumber(files), 0);
  CreateEmptyFile(files, "NODES\\NODE1\\New.Dat");
  EXPECT_EQ(LastErrorNumber(files), 0);
  EXPECT_EQ(Listing("nodes/Node1"), "Doorinfo.dat,New.Dat");
  EXPECT_EQ(ReadFileBytes("nodes/Node1/Doorinfo.dat"), "");

  // The exact spelling wins over another spelling of the same name.
  WriteFileBytes("BRIMVALE.CFG", "exact");
  h = Open("BRIMVALE.CFG");
  text = "     ";
  ReadBytes(files, h, text);
  EXPECT_EQ(text, "exact");
  CloseFile(files, h);

  // A name from the root of the file system.
  h = Open(("\\" + dir_.relative_path().string() + "\\BRIMVALE.CFG"));
  EXPECT_GE(h, 5);
  CloseFile(files, h);
}

// FindFile gives the spelling on disk, which the operations take again without a search.
TEST_F(FilesTest, FindFileGivesTheNameAsSpelledOnDisk) {
  fs::create_directories("nodes/Node1/SUB");
  WriteFileBytes("brimvale.slb", "lib");
  WriteFileBytes("nodes/Node1/Doorinfo.dat", "table");
  fs::create_symlink("nowhere", "DANGLING.DAT");
  struct Case {
    const char* name;
    const char* found;
    int number;
  };
  const Case cases[] = {
      {"BRIMVALE.SLB", "brimvale.slb", 0},
      {"NODES\\NODE1\\DOORINFO.DAT", "nodes/Node1/Doorinfo.dat", 0},
      {"MISSING.DAT", "", 53},
      {"NODES\\NODE1\\SUB", "", 53},  // a folder is no file
      {"DANGLING.DAT", "", 53},          // nor is a link that leads nowhere
      {"NOFOLDER\\X.DAT", "", 76},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindFile(files, c.name), c.found);
    EXPECT_EQ(LastErrorNumber(files), c.number);
  }
  FileHandle h = -1;
  OpenFileReadOnly(files, FindFile(files, "nodes\\node1\\doorinfo.dat"), h);
  ASSERT_GE(h, 5);
  std::string text(5, ' ');
  ReadBytes(files, h, text);
  EXPECT_EQ(text, "table");
  CloseFile(files, h);
}

// A file the program only reads opens whatever its write bits; it must be a regular file.
TEST_F(FilesTest, OpenForReadingTakesReadOnlyFilesAndOnlyRegularOnes) {
  WriteFileBytes("BRIMVALE.SLB", "screens", 0444);
  fs::create_directory("FOLDER.SLB");
  ASSERT_EQ(::mkfifo("PIPE.SLB", 0644), 0);  // opening it for reading would wait
  FileHandle h = -1;
  OpenFileReadOnly(files, "brimvale.slb", h);
  ASSERT_GE(h, 5);
  EXPECT_EQ(LastErrorNumber(files), 0);
  std::string text(7, ' ');
  ReadBytes(files, h, text);
  EXPECT_EQ(text, "screens");
  WriteText(files, h, "x");  // the handle cannot write
  EXPECT_NE(LastErrorNumber(files), 0);
  CloseFile(files, h);
  EXPECT_EQ(ReadFileBytes("BRIMVALE.SLB"), "screens");

  struct Case {
    const char* name;
    int number;
  };
  for (const Case& c : {Case{"MISSING.SLB", 53}, Case{"FOLDER.SLB", 75}, Case{"PIPE.SLB", 75},
                        Case{"NODIR\\X.SLB", 76}}) {
    SCOPED_TRACE(c.name);
    h = 9;
    OpenFileReadOnly(files, c.name, h);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(LastErrorNumber(files), c.number);
  }
}

// --- FileExists ---------------------------------------------------------------------------

TEST_F(FilesTest, FileExistsSeesFilesOfEveryModeButNoFolders) {
  fs::create_directories("GAME/SUB");
  WriteFileBytes("GAME/README", "");
  WriteFileBytes("GAME/Score.Chp", "");
  WriteFileBytes("GAME/LOCKED.DAT", "", 0);
  fs::create_symlink("nowhere", "GAME/DANGLING.DAT");
  struct Case {
    const char* name;
    int result;
    int number;
  };
  const Case cases[] = {
      {"GAME\\README", -1, 0},
      {"GAME\\LOCKED.DAT", -1, 0},  // no permissions at all still counts
      {"GAME\\SUB", 0, 53},         // a folder
      {"GAME", 0, 53},
      {"GAME\\DANGLING.DAT", 0, 53},
      {"GAME\\*.CHP", -1, 0},
      {"GAME\\SCORE.C?P", -1, 0},
      {"GAME\\S*", -1, 0},  // SUB is a folder, Score.Chp matches
      {"GAME\\*.*", -1, 0},
      {"GAME\\*.XYZ", 0, 53},
      {"GAME\\SU?", 0, 53},
      {"GAME\\?EADME", -1, 0},
      {"GAME\\README.*", -1, 0},  // "NAME.*" takes a name without an extension too
      {"GAME\\README?", 0, 53},
      {"NODIR\\*.*", 0, 76},
      {"GAME\\SU?\\*.*", 0, 76},  // no wildcards in folders
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FileExists(files, c.name), c.result);
    EXPECT_EQ(LastErrorNumber(files), c.number);
  }
  fs::create_directory("EMPTY");
  EXPECT_EQ(FileExists(files, "EMPTY\\*.*"), 0);
  EXPECT_EQ(LastErrorNumber(files), 53);
}

// --- Open, create, close ------------------------------------------------------------------

TEST_F(FilesTest, OpenNeverCreatesAndLaterSuccessClearsTheError) {
  FileHandle h = 9;
  OpenFile(files, "DOORINFO.DAT", h);
  EXPECT_EQ(h, -1);
  EXPECT_EQ(LastErrorNumber(files), 53);
  EXPECT_FALSE(fs::exists("DOORINFO.DAT"));
  EXPECT_EQ(LastFailureText(files), "DOORINFO.DAT: No such file or directory");

  CreateEmptyFile(files, "DOORINFO.DAT");
  EXPECT_EQ(LastFailed(files), 0);
  EXPECT_EQ(LastFailureText(files), "");
  EXPECT_EQ(fs::file_size("DOORINFO.DAT"), 0u);
}

// Every operation starts by clearing the error of the one before it.
TEST_F(FilesTest, EveryOperationStartsWithNoError) {
  WriteFileBytes("DATA.DAT", "AB\r\nCDEFGH");
  FileHandle h = Open("DATA.DAT");
  ASSERT_GE(h, 5);
  std::string scratch(80, ' ');
  std::string text(2, ' ');
  std::uint32_t value = 0;
  std::vector<std::uint8_t> record(2, 'r');
  FileHandle other = -1;
  const std::vector<std::pair<const char*, std::function<void()>>> ops = {
      {"FileExists", [&] { EXPECT_EQ(FileExists(files, "DATA.DAT"), -1); }},
      {"OpenFile", [&] { OpenFile(files, "data.dat", other); }},
      {"CloseFile", [&] { CloseFile(files, other); }},
      {"CreateEmptyFile", [&] { CreateEmptyFile(files, "NEW.DAT"); }},
      {"SeekFile", [&] { SeekFile(files, h, 0); }},
      {"ReadLine", [&] { EXPECT_EQ(ReadLine(files, h, scratch), "AB"); }},
      {"ReadBytes", [&] { ReadBytes(files, h, text); }},
      {"ReadValue", [&] { ReadValue(files, h, value, 2); }},
      {"ReadRecord", [&] { ReadRecord(files, h, record, 2, 2); }},
      {"WriteText", [&] { WriteText(files, h, "x"); }},
      {"WriteRecord", [&] { WriteRecord(files, h, record, 1, 2); }},
      {"ReplaceFile", [&] { ReplaceFile(files, "NEW.DAT", "y"); }},
      {"OpenFileReadOnly", [&] { OpenFileReadOnly(files, "data.dat", other); }},
      {"CloseFile again", [&] { CloseFile(files, other); }},
      {"FileLength", [&] { EXPECT_EQ(FileLength(files, h), 10u); }},
      {"TruncateFile", [&] { TruncateFile(files, h, 10); }},
      {"CheckReplaceable", [&] { CheckReplaceable(files, "NEW.DAT"); }},
  };
  for (const auto& [what, op] : ops) {
    SCOPED_TRACE(what);
    FileHandle missing = 0;
    OpenFile(files, "MISSING.DAT", missing);
    ASSERT_EQ(LastErrorNumber(files), 53);
    op();
    EXPECT_EQ(LastErrorNumber(files), 0);
    EXPECT_EQ(LastFailed(files), 0);
  }
  CloseFile(files, h);
}

TEST_F(FilesTest, CreateEmptyFileCutsAnExistingFileAndKeepsItsMode) {
  WriteFileBytes("BRIMVALE.CFG", "fourteen lines\r\n", 0640);
  CreateEmptyFile(files, "BRIMVALE.CFG");
  EXPECT_EQ(LastErrorNumber(files), 0);
  EXPECT_EQ(fs::file_size("BRIMVALE.CFG"), 0u);
  EXPECT_EQ(ModeOf("BRIMVALE.CFG"), 0640u);
}

TEST_F(FilesTest, FileWithoutWriteBitsIsReadOnlyEvenForRoot) {
  WriteFileBytes("BRIMVALE.CFG", "keep", 0444);
  WriteFileBytes("DOORINFO.DAT", "keep", 0);

  for (const char* name : {"BRIMVALE.CFG", "DOORINFO.DAT"}) {
    SCOPED_TRACE(name);
    FileHandle h = 9;
    OpenFile(files, name, h);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(LastErrorNumber(files), 75);
    CreateEmptyFile(files, name);
    EXPECT_EQ(LastErrorNumber(files), 87);
    ReplaceFile(files, name, "new");
    EXPECT_EQ(LastErrorNumber(files), 87);
    EXPECT_EQ(ReadOwnFile(name), "keep");
    EXPECT_EQ(FileExists(files, name), -1);
  }
  EXPECT_EQ(Listing("."), "BRIMVALE.CFG,DOORINFO.DAT");
}

TEST_F(FilesTest, CloseRefusesStandardHandlesAndUnknownOnes) {
  for (FileHandle h : {0, 1, 2, 3, 4, -1, 5, 200}) {
    SCOPED_TRACE(h);
    CloseFile(files, h);
    EXPECT_EQ(LastErrorNumber(files), 52);
  }
  EXPECT_NE(::fcntl(2, F_GETFD), -1);  // standard error is still open
  WriteFileBytes("A.DAT", "");
  FileHandle h = Open("A.DAT");
  EXPECT_EQ(h, 5);
  CloseFile(files, h);
  EXPECT_EQ(LastErrorNumber(files), 0);
  CloseFile(files, h);
  EXPECT_EQ(LastErrorNumber(files), 52);
  SeekFile(files, 0, 0);
  EXPECT_EQ(LastErrorNumber(files), 52);
  std::string text = "x";
  ReadBytes(files, h, text);
  EXPECT_EQ(LastErrorNumber(files), 52);
}

TEST_F(FilesTest, HandlesRunOutWith78) {
  WriteFileBytes("A.DAT", "");
  std::vector<FileHandle> handles;
  for (;;) {
    FileHandle h = Open("A.DAT");
    if (h < 0) break;
    handles.push_back(h);
    ASSERT_LT(handles.size(), 1000u);
  }
  EXPECT_EQ(LastErrorNumber(files), 78);
  EXPECT_GE(handles.size(), 15u);
  EXPECT_EQ(handles.front(), 5);
  CloseFile(files, handles[3]);
  EXPECT_EQ(Open("A.DAT"), handles[3]);  // the lowest free handle comes back

  // The system's own limit gives the same number.
  ChildResult r = InChild(
      [](FileServices& files) {
        struct rlimit limit = {1, 1};
        ::setrlimit(RLIMIT_NOFILE, &limit);
        FileHandle h = 0;
        OpenFile(files, "A.DAT", h);
        return std::to_string(LastErrorNumber(files)) + " " + std::to_string(h);
      },
      false, false);
  EXPECT_EQ(r.report, "78 -1");
}

// --- Transfers -----------------------------------------------------------------------------

TEST_F(FilesTest, RecordsLieAtTheirOffsets) {
  std::string bytes(200, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i);
  WriteFileBytes("DOORINFO.DAT", bytes);
  FileHandle h = Open("doorinfo.dat");

  std::vector<std::uint8_t> record(46, 0xEE);
  ReadRecord(files, h, record, 3, 46);
  EXPECT_EQ(LastErrorNumber(files), 0);
  EXPECT_EQ(record.front(), 92);
  EXPECT_EQ(record.back(), 137);
  EXPECT_EQ(PositionOf("DOORINFO.DAT"), 138);

  // The offset is taken modulo 2^32: (0x40000001 - 1) * 4 wraps to 0.
  std::vector<std::uint8_t> four(4, 0xEE);
  ReadRecord(files, h, four, 0x40000001, 4);
  EXPECT_EQ(LastErrorNumber(files), 0);
  EXPECT_EQ(four, (std::vector<std::uint8_t>{0, 1, 2, 3}));

  // Record 5 of 46 bytes ends at 230: only 200 - 184 bytes arrive.
  std::fill(record.begin(), record.end(), 0xEE);
  ReadRecord(files, h, record, 5, 46);
  EXPECT_EQ(LastErrorNumber(files), 62);
  EXPECT_EQ(record[15], 199);
  EXPECT_EQ(record[16], 0xEE);

  std::vector<std::uint8_t> out(46, 'N');
  WriteRecord(files, h, out, 2, 46);
  EXPECT_EQ(LastErrorNumber(files), 0);
  CloseFile(files, h);
  std::string now = ReadFileBytes("DOORINFO.DAT").value_or("");
  EXPECT_EQ(now.substr(46, 46), std::string(46, 'N'));
  EXPECT_EQ(now[45], 45);
  EXPECT_EQ(now[92], 92);
}

TEST_F(FilesTest, ShortReadsAre62AndKeepWhatArrived) {
  WriteFileBytes("DATA.DAT", std::string("\x01\x02\x03\x04\x05\x06", 6));
  FileHandle h = Open("DATA.DAT");

  std::uint32_t value = 0xAABBCCDD;
  ReadValue(files, h, value, 4);
  EXPECT_EQ(LastErrorNumber(files), 0);
  EXPECT_EQ(value, 0x04030201u);

  value = 0xAABBCCDD;
  ReadValue(files, h, value, 4);
  EXPECT_EQ(LastErrorNumber(files), 62);
  EXPECT_EQ(value, 0xAABB0605u);

  SeekFile(files, h, 4);
  EXPECT_EQ(LastErrorNumber(files), 0);
  std::string text = "....";
  ReadBytes(files, h, text);
  EXPECT_EQ(LastErrorNumber(files), 62);
  EXPECT_EQ(text, std::string("\x05\x06..", 4));

  value = 0;
  SeekFile(files, h, 1);
  ReadValue(files, h, value, 2);
  EXPECT_EQ(value, 0x0302u);
  CloseFile(files, h);
}

TEST_F(FilesTest, ZeroLengthsAre83AndTouchNothing) {
  WriteFileBytes("DATA.DAT", "ABCDEF");
  FileHandle h = Open("DATA.DAT");
  std::string empty;
  std::uint32_t value = 7;
  std::vector<std::uint8_t> record(4, 0xEE);
  const std::vector<std::function<void()>> ops = {
      [&] { ReadBytes(files, h, empty); },
      [&] { ReadValue(files, h, value, 0); },
      [&] { ReadValue(files, h, value, 5); },  // more than the variable holds
      [&] { ReadRecord(files, h, record, 1, 0); },
      [&] { ReadRecord(files, h, record, 1, 5); },  // more than the record holds
      [&] { WriteText(files, h, ""); },
      [&] { WriteRecord(files, h, record, 1, 0); },
      [&] { WriteRecord(files, h, record, 1, -4); },
  };
  for (std::size_t i = 0; i < ops.size(); ++i) {
    SCOPED_TRACE(i);
    ops[i]();
    EXPECT_EQ(LastErrorNumber(files), 83);
    EXPECT_EQ(PositionOf("DATA.DAT"), 0);
  }
  EXPECT_EQ(value, 7u);
  EXPECT_EQ(record, std::vector<std::uint8_t>(4, 0xEE));
  CloseFile(files, h);
  EXPECT_EQ(ReadFileBytes("DATA.DAT"), "ABCDEF");
}

TEST_F(FilesTest, WritesGoWhereTheFileStands) {
  WriteFileBytes("BRIMVALE.CFG", "0123456789");
  FileHandle h = Open("BRIMVALE.CFG");
  SeekFile(files, h, 8);
  WriteText(files, h, "AB\r\n");
  EXPECT_EQ(LastErrorNumber(files), 0);
  SeekFile(files, h, 0);
  WriteText(files, h, "x");
  CloseFile(files, h);
  EXPECT_EQ(ReadFileBytes("BRIMVALE.CFG"), "x1234567AB\r\n");
}

// A disk that is full: a small tmpfs in the child's own mount namespace (an ordinary user's
// in a user namespace of his own). /dev/full is a device, which no operation opens.
TEST_F(FilesTest, FullDiskIs61) {
  fs::create_directory("disk");
  ChildResult r = InChild(
      [](FileServices& files) -> std::string {
        if (!files_test::MountSmallDisk("disk", "size=16k")) ::_exit(files_test::kCannotSetUp);
        WriteFileBytes("disk/DOORINFO.DAT", "");
        int fd = ::open("disk/FILLER", O_WRONLY | O_CREAT, 0644);
        std::string block(1024, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
        std::string out;
        FileHandle h = 0;
        OpenFile(files, "DISK\\DOORINFO.DAT", h);
        if (h < 5) return "not opened: " + LastFailureText(files);
        WriteText(files, h, "NOLOG\r\n");
        out += std::to_string(LastErrorNumber(files)) + " [" + LastFailureText(files) + "]";
        std::vector<std::uint8_t> record(46, ' ');
        WriteRecord(files, h, record, 250, 46);
        out += " " + std::to_string(LastErrorNumber(files));
        CloseFile(files, h);
        return out;
      },
      false, false);
  if (r.skipped) GTEST_SKIP() << "no mount namespace for this user";
  EXPECT_EQ(r.report, "61 [DISK\\DOORINFO.DAT: No space left on device] 61");
  FileHandle h = 9;
  OpenFile(files, "/dev/full", h);
  EXPECT_EQ(h, -1);
  EXPECT_EQ(LastErrorNumber(files), 75);
  EXPECT_EQ(LastFailureText(files), "/dev/full: Not a regular file");
}

// A file size limit would end the program with SIGXFSZ; inside a file operation it is a
// short write like a full disk, and the program's own signal handling is back afterwards.
TEST_F(FilesTest, FileSizeLimitIsAShortWriteNotTheEnd) {
  WriteFileBytes("DOORINFO.DAT", "");
  ChildResult r = InChild(
      [](FileServices& files) {
        struct rlimit limit = {10, 10};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        FileHandle h = 0;
        OpenFile(files, "DOORINFO.DAT", h);
        WriteText(files, h, std::string(46, ' '));
        std::string out = std::to_string(LastErrorNumber(files));
        CloseFile(files, h);
        struct sigaction now {};
        ::sigaction(SIGXFSZ, nullptr, &now);
        out += now.sa_handler == SIG_DFL ? " default" : " changed";
        return out;
      },
      false, false);
  EXPECT_EQ(r.report, "61 default");
  EXPECT_EQ(fs::file_size("DOORINFO.DAT"), 10u);
}

// --- Whole-file replacement ----------------------------------------------------------------

TEST_F(FilesTest, ReplaceFileKeepsModeNameAndLeavesNoTemporaryFile) {
  WriteFileBytes("Brimvale.cfg", "old", 0640);
  ReplaceFile(files, "BRIMVALE.CFG", "new\r\n");
  EXPECT_EQ(LastErrorNumber(files), 0);
  EXPECT_EQ(Listing("."), "Brimvale.cfg");
  EXPECT_EQ(ReadFileBytes("Brimvale.cfg"), "new\r\n");
  EXPECT_EQ(ModeOf("Brimvale.cfg"), 0640u);

  mode_t mask = ::umask(0);
  ::umask(mask);
  ReplaceFile(files, "DOORINFO.DAT", std::string(250 * 46, ' '));
  EXPECT_EQ(LastErrorNumber(files), 0);
  EXPECT_EQ(fs::file_size("DOORINFO.DAT"), 250u * 46u);
  // Readable by whoever may read its folder (0755), whatever the umask.
  EXPECT_EQ(ModeOf("DOORINFO.DAT"), (0644u & ~mask) | 0044u);

  ReplaceFile(files, "EMPTY.DAT", "");
  EXPECT_EQ(LastErrorNumber(files), 0);
  EXPECT_EQ(fs::file_size("EMPTY.DAT"), 0u);

  // Through a link the file it leads to is replaced, and the link stays.
  fs::create_directory("real");
  WriteFileBytes("real/game.cfg", "old", 0600);
  fs::create_symlink("real/game.cfg", "LINK.CFG");
  ReplaceFile(files, "link.cfg", "new");
  EXPECT_EQ(LastErrorNumber(files), 0);
  EXPECT_TRUE(fs::is_symlink("LINK.CFG"));
  EXPECT_EQ(ReadFileBytes("real/game.cfg"), "new");
  EXPECT_EQ(ModeOf("real/game.cfg"), 0600u);
  EXPECT_EQ(Listing("real"), "game.cfg");

  fs::create_directory("FOLDER");
  ReplaceFile(files, "FOLDER", "x");
  EXPECT_EQ(LastErrorNumber(files), 75);
  EXPECT_TRUE(fs::is_directory("FOLDER"));
}

// A new file may be read by whoever may read its folder, whatever the umask; the umask still
// decides who may write it, and takes no read permission the folder gives.
TEST_F(FilesTest, NewFileIsReadableWhereItsFolderIs) {
  struct Case {
    mode_t folder;
    mode_t mask;
    mode_t file;
  };
  const Case cases[] = {
      {0755, 022, 0644}, {0755, 077, 0644}, {0750, 077, 0640}, {0700, 077, 0600},
      {0700, 022, 0644}, {0770, 002, 0644}, {0770, 077, 0640}, {0711, 027, 0640},
  };
  const mode_t saved = ::umask(0);
  int n = 0;
  for (const Case& c : cases) {
    const std::string folder = "F" + std::to_string(++n);
    SCOPED_TRACE(folder);
    fs::create_directory(folder);
    ::chmod(folder.c_str(), c.folder);
    ::umask(c.mask);
    ReplaceFile(files, folder + "\\DOORINFO.DAT", "table");
    ::umask(0);
    EXPECT_EQ(LastErrorNumber(files), 0);
    EXPECT_EQ(ModeOf(folder + "/DOORINFO.DAT"), c.file);
    ::chmod(folder.c_str(), 0755);
  }
  ::umask(saved);
}

// A temporary file a killed save left beside the file goes with the next replace of that
// file; nothing else does: other names (a sysop's own ".DOORINFO.DAT.backup", names of an
// older shape, near misses), a file some program still holds, links, folders, pipes, a file
// with a second name.
TEST_F(FilesTest, ReplaceFileRemovesOnlyStaleTemporaryFilesOfItsFile) {
  WriteFileBytes("DOORINFO.DAT", "old");
  const std::vector<std::string> other_names = {
      ".DOORINFO.DAT.backup",  ".DOORINFO.DAT.abc123",  ".DOORINFO.DAT.XYZ789",
      ".DOORINFO.DAT.brimvale-abc1234.tmp",   ".DOORINFO.DAT.brimvale-abcd12345.tmp",
      ".DOORINFO.DAT.brimvale-ABCD1234.tmp",  ".DOORINFO.DAT.brimvale-abcd1234.TMP",
      ".DOORINFO.DAT.brimvale-abcd1234.tmp~", ".doorinfo.dat.brimvale-abcd1234.tmp",
      ".OTHER.DAT.brimvale-abcd1234.tmp",     "DOORINFO.DAT.brimvale-abcd1234.tmp",
  };
  for (const std::string& name : other_names) WriteFileBytes(name, "x", 0600);
  WriteFileBytes(".DOORINFO.DAT.brimvale-held1234.tmp", "x", 0600);
  WriteFileBytes(".DOORINFO.DAT.brimvale-twonames.tmp", "x", 0600);
  ASSERT_EQ(::link(".DOORINFO.DAT.brimvale-twonames.tmp", "SECOND.NAME"), 0);
  WriteFileBytes(".DOORINFO.DAT.brimvale-abcd1234.tmp", "stale", 0600);
  WriteFileBytes(".DOORINFO.DAT.brimvale-zz99zz99.tmp", "stale", 0644);
  fs::create_symlink("DOORINFO.DAT", ".DOORINFO.DAT.brimvale-link1234.tmp");
  fs::create_directory(".DOORINFO.DAT.brimvale-fold1234.tmp");
  ASSERT_EQ(::mkfifo(".DOORINFO.DAT.brimvale-pipe1234.tmp", 0600), 0);
  // A save still running holds its temporary file.
  const int held = ::open(".DOORINFO.DAT.brimvale-held1234.tmp", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  ReplaceFile(files, "DOORINFO.DAT", "new");
  EXPECT_EQ(LastErrorNumber(files), 0);
  ::close(held);
  EXPECT_EQ(ReadFileBytes("DOORINFO.DAT"), "new");
  EXPECT_EQ(Listing("."),
            ".DOORINFO.DAT.XYZ789,.DOORINFO.DAT.abc123,.DOORINFO.DAT.backup,"
            ".DOORINFO.DAT.brimvale-ABCD1234.tmp,.DOORINFO.DAT.brimvale-abc1234.tmp,"
            ".DOORINFO.DAT.brimvale-abcd1234.TMP,.DOORINFO.DAT.brimvale-abcd1234.tmp~,"
            ".DOORINFO.DAT.brimvale-abcd12345.tmp,.DOORINFO.DAT.brimvale-fold1234.tmp,"
            ".DOORINFO.DAT.brimvale-held1234.tmp,.DOORINFO.DAT.brimvale-link1234.tmp,"
            ".DOORINFO.DAT.brimvale-pipe1234.tmp,.DOORINFO.DAT.brimvale-twonames.tmp,"
            ".OTHER.DAT.brimvale-abcd1234.tmp,.doorinfo.dat.brimvale-abcd1234.tmp,DOORINFO.DAT,"
            "DOORINFO.DAT.brimvale-abcd1234.tmp,SECOND.NAME");
  // Once let go, the held one is stale too.
  ReplaceFile(files, "DOORINFO.DAT", "newer");
  EXPECT_FALSE(fs::exists(".DOORINFO.DAT.brimvale-held1234.tmp"));
  // The temporary file of a save has that shape, and only a save's own is ever removed.
  const platform::FolderResult here = platform::OpenCurrentFolder();
  ASSERT_FALSE(platform::Failed(here.failure));
  std::string temp;
  const platform::OpenResult made = platform::CreateTempAt(here.folder, "DOORINFO.DAT", temp);
  ASSERT_FALSE(platform::Failed(made.failure));
  EXPECT_TRUE(platform::IsTempNameFor(temp, "DOORINFO.DAT")) << temp;
  EXPECT_EQ(temp.rfind(".DOORINFO.DAT.brimvale-", 0), 0u) << temp;
  EXPECT_EQ(ModeOf(temp), 0600u);
  for (const std::string& name : other_names) EXPECT_FALSE(platform::IsTempNameFor(name, "DOORINFO.DAT")) << name;
  platform::Close(made.file);
  platform::CloseFolder(here.folder);
}

// A pipe, socket or device named like a game file is never opened: a pipe's open and reads
// could wait where no signal ends them, and a device does what its driver does (/dev/full
// says "disk full" on every node written). Every operation refuses it with 75 and leaves it
// as it was; a link of the user's own to a device is the device.
TEST_F(FilesTest, PipesSocketsAndDevicesAreNeverOpened) {
  ASSERT_EQ(::mkfifo("BRIMVALE.CFG", 0644), 0);
  MakeSocket("SOCKET.DAT");
  fs::create_symlink("/dev/full", "DOORINFO.DAT");
  fs::create_symlink("/dev/null", "NULL.DAT");
  for (const char* name : {"BRIMVALE.CFG", "brimvale.cfg", "SOCKET.DAT", "DOORINFO.DAT", "NULL.DAT"}) {
    SCOPED_TRACE(name);
    FileHandle h = 9;
    OpenFileReadOnly(files, name, h);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(LastErrorNumber(files), 75);
    OpenFile(files, name, h);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(LastErrorNumber(files), 75);
    EXPECT_EQ(LastFailureReason(files), "Not a regular file");
    CreateEmptyFile(files, name);
    EXPECT_EQ(LastErrorNumber(files), 75);
    CheckReplaceable(files, name);
    EXPECT_EQ(LastErrorNumber(files), 75);
    ReplaceFile(files, name, "new");
    EXPECT_EQ(LastErrorNumber(files), 75);
    EXPECT_EQ(LastFailureReason(files), "Not a regular file");
  }
  EXPECT_TRUE(fs::is_fifo("BRIMVALE.CFG"));
  EXPECT_TRUE(fs::is_socket("SOCKET.DAT"));
  EXPECT_EQ(fs::read_symlink("DOORINFO.DAT"), "/dev/full");
  EXPECT_EQ(Listing("."), "BRIMVALE.CFG,DOORINFO.DAT,NULL.DAT,SOCKET.DAT");
}

// A link the running user owns is followed for reading and writing, and stays a link.
TEST_F(FilesTest, LinksOfTheRunningUserAreFollowed) {
  fs::create_directory("shared");
  WriteFileBytes("shared/brimvale.cfg", "Board\r\n", 0640);
  fs::create_symlink("shared/brimvale.cfg", "BRIMVALE.CFG");
  FileHandle h = -1;
  OpenFileReadOnly(files, "BRIMVALE.CFG", h);
  ASSERT_GE(h, 5) << LastFailureText(files);
  CloseFile(files, h);
  OpenFile(files, "BRIMVALE.CFG", h);
  ASSERT_GE(h, 5) << LastFailureText(files);
  CloseFile(files, h);
  CheckReplaceable(files, "BRIMVALE.CFG");
  EXPECT_EQ(LastErrorNumber(files), 0);
  ReplaceFile(files, "BRIMVALE.CFG", "New\r\n");
  EXPECT_EQ(LastErrorNumber(files), 0);
  EXPECT_TRUE(fs::is_symlink("BRIMVALE.CFG"));
  EXPECT_EQ(ReadFileBytes("shared/brimvale.cfg"), "New\r\n");
  EXPECT_EQ(ModeOf("shared/brimvale.cfg"), 0640u);
  EXPECT_EQ(Listing("shared"), "brimvale.cfg");
  // A link that leads nowhere is not followed: the new file takes its place.
  fs::create_symlink("shared/gone.dat", "DOORINFO.DAT");
  ReplaceFile(files, "DOORINFO.DAT", "table");
  EXPECT_EQ(LastErrorNumber(files), 0);
  EXPECT_FALSE(fs::is_symlink("DOORINFO.DAT"));
  EXPECT_EQ(ReadFileBytes("DOORINFO.DAT"), "table");
  EXPECT_FALSE(fs::exists("shared/gone.dat"));
}

// --- FatalStop -----------------------------------------------------------------------------

// The stop comes back to main, which shows the last picture as it gives the screen back.
class FatalStopTest : public FilesTest {
 protected:
  FatalStopTest() { screen.console = console_.Bind(); }
  platform::MemoryConsole console_;
  TextScreen screen;
};

TEST_F(FatalStopTest, Code1ShowsTheMissingLibraryMessageOnRow1) {
  SetColor(screen, 15, 1);
  PutText(screen, "old picture", 10, 10, 0x4F);
  const Stop end = FatalStop(screen, files, 1);
  GiveBack(screen);
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(end.message, "");
  const std::string message = "BRIMVALE.SLB file does not exist and is needed to run.";
  const auto& cells = console_.shown.cells;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    SCOPED_TRACE(i);
    if (i < message.size()) {
      EXPECT_EQ(cells[i].ch, static_cast<std::uint8_t>(message[i]));
      EXPECT_EQ(cells[i].attr, 0x07);
    } else {
      EXPECT_EQ(cells[i].ch, ' ');
      EXPECT_EQ(cells[i].attr, 0x1F);  // cleared in the current colour
    }
  }
  EXPECT_EQ(console_.shown.cursor_row, 1);
  EXPECT_EQ(console_.shown.cursor_col, 1);
}

TEST_F(FatalStopTest, Code0LeavesTheScreenAndNamesTheFailureOnStandardError) {
  PutText(screen, "Saving the configuration...", 20, 3, 0x1F);
  const platform::ScreenImage before = screen.image;
  FileHandle h = 0;
  OpenFile(files, "NODIR\\BRIMVALE.CFG", h);
  const Stop end = FatalStop(screen, files, 0, "cannot save the configuration");
  GiveBack(screen);
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(end.message, "bh_setup: cannot save the configuration: NODIR\\BRIMVALE.CFG: No such folder");
  for (std::size_t i = 0; i < before.cells.size(); ++i) {
    EXPECT_EQ(console_.shown.cells[i].ch, before.cells[i].ch) << i;
    EXPECT_EQ(console_.shown.cells[i].attr, before.cells[i].attr) << i;
  }
}

}  // namespace
}  // namespace services

// The file services on Windows (built for Windows, run under wine): Win32 handles with no
// text mode, the system's error codes in the error numbers (sharing 86 and lock 85 kept
// apart), the read-only attribute, drive letters and letter case as the system has them,
// and the crash-safe replace. Rules that wine does not enforce are skipped there, saying so.
#include <windows.h>
#undef ReplaceFile  // <windows.h> makes it ReplaceFileA; ours is services::ReplaceFile

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "files_frame.h"

namespace services {
namespace {

namespace fs = std::filesystem;
using test_support::ReadFileBytes;
using test_support::WriteFileBytes;
using files_test::Listing;

bool UnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Another program's handle on a file, with the sharing it allows others.
struct OtherProgram {
  HANDLE h = INVALID_HANDLE_VALUE;
  OtherProgram(const char* name, DWORD share) {
    h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  ~OtherProgram() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

void MakeReadOnly(const char* name) { SetFileAttributesA(name, FILE_ATTRIBUTE_READONLY); }

class WindowsFilesTest : public files_test::FileServicesFrame {};

TEST_F(WindowsFilesTest, MissingFileFolderAndDriveAreToldApart) {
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
      {"Q:\\GAME\\DATA.DAT", 77},  // no such drive (wine has none beyond C: and Z:)
      {"", 64},
      {"GAME\\", 75},  // a folder, not a file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileHandle h = 7;
    OpenFile(files, c.name, h);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(LastErrorNumber(files), c.number);
    if (c.number == 76 || c.number == 77) {
      CreateEmptyFile(files, c.name);
      EXPECT_EQ(LastErrorNumber(files), c.number);
      EXPECT_EQ(FileExists(files, c.name), 0);
      EXPECT_EQ(LastErrorNumber(files), c.number);
      ReplaceFile(files, c.name, "x");
      EXPECT_EQ(LastErrorNumber(files), c.number);
    }
  }
  EXPECT_EQ(ReadFileBytes("GAME/DATA.DAT"), "x");
}

TEST_F(WindowsFilesTest, DriveLettersAndLetterCaseAreTheSystemsOwn) {
  fs::create_directories("Game/Nodes");
  WriteFileBytes("Game/Nodes/DoorInfo.Dat", "table");
  // The current folder with its drive letter, as a sysop writes setting 11.
  std::string full = fs::current_path().string();
  ASSERT_GE(full.size(), 3u);
  ASSERT_EQ(full[1], ':') << full;
  for (const std::string& name : {full + "\\GAME\\NODES\\DOORINFO.DAT", full + "/game/nodes/doorinfo.dat",
                                  std::string("game\\NODES\\doorinfo.DAT")}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(FileExists(files, name), -1);
    FileHandle h = Open(name);
    ASSERT_NE(h, -1) << LastFailureText(files);
    std::string text(5, ' ');
    ReadBytes(files, h, text);
    EXPECT_EQ(text, "table");
    CloseFile(files, h);
  }
  // The drive letter in lower case, too.
  std::string lower = full;
  lower[0] = static_cast<char>(lower[0] | 0x20);
  EXPECT_EQ(FileExists(files, lower + "\\GAME\\NODES\\*.DAT"), -1);
}

TEST_F(WindowsFilesTest, BytesGoThroughUnchanged) {
  // No text mode: CR LF stays CR LF, 0x1A is a byte like any other.
  const std::string bytes = "AB\r\nC\x1a\r\nD\rEF\n\x1aG";
  CreateEmptyFile(files, "TEXT.DAT");
  FileHandle h = Open("TEXT.DAT");
  ASSERT_NE(h, -1);
  WriteText(files, h, bytes);
  EXPECT_EQ(LastErrorNumber(files), 0);
  CloseFile(files, h);
  EXPECT_EQ(ReadFileBytes("TEXT.DAT"), bytes);

  h = Open("TEXT.DAT");
  std::string scratch(80, ' ');
  EXPECT_EQ(ReadLine(files, h, scratch), "AB");
  EXPECT_EQ(ReadLine(files, h, scratch), "C");  // the 0x1A before the line end is dropped
  EXPECT_EQ(ReadLine(files, h, scratch), "D");  // a CR alone ends a line; the byte after it stays
  EXPECT_EQ(ReadLine(files, h, scratch), "EF");  // so does an LF alone
  EXPECT_EQ(ReadLine(files, h, scratch), "\x1aG");
  EXPECT_EQ(LastErrorNumber(files), 0);
  EXPECT_EQ(ReadLine(files, h, scratch), "");
  EXPECT_EQ(LastErrorNumber(files), 62);
  CloseFile(files, h);
}

TEST_F(WindowsFilesTest, RecordsLieAtTheirOffsets) {
  std::string bytes(46 * 4, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i);
  WriteFileBytes("TABLE.DAT", bytes);
  FileHandle h = Open("TABLE.DAT");
  std::vector<std::uint8_t> record(46);
  ReadRecord(files, h, record, 3, 46);
  EXPECT_EQ(LastErrorNumber(files), 0);
  EXPECT_EQ(record.front(), 92);
  EXPECT_EQ(record.back(), 137);
  std::vector<std::uint8_t> blank(46, 0x20);
  WriteRecord(files, h, blank, 6, 46);  // past the end: the gap is the system's
  EXPECT_EQ(LastErrorNumber(files), 0);
  ReadRecord(files, h, record, 5, 46);
  EXPECT_EQ(LastErrorNumber(files), 0);
  ReadRecord(files, h, record, 7, 46);
  EXPECT_EQ(LastErrorNumber(files), 62);
  CloseFile(files, h);
  std::string after = ReadFileBytes("TABLE.DAT").value_or("");
  ASSERT_EQ(after.size(), 46u * 6);
  EXPECT_EQ(after.substr(0, bytes.size()), bytes);
  EXPECT_EQ(after.substr(46 * 5), std::string(46, ' '));
}

TEST_F(WindowsFilesTest, ReadOnlyAttributeIsRespected) {
  WriteFileBytes("LOCKED.CFG", "keep");
  MakeReadOnly("LOCKED.CFG");
  FileHandle h = 7;
  OpenFile(files, "LOCKED.CFG", h);
  EXPECT_EQ(h, -1);
  EXPECT_EQ(LastErrorNumber(files), 75);
  CreateEmptyFile(files, "LOCKED.CFG");
  EXPECT_EQ(LastErrorNumber(files), 87);
  ReplaceFile(files, "LOCKED.CFG", "new");
  EXPECT_EQ(LastErrorNumber(files), 87);
  EXPECT_EQ(FileExists(files, "LOCKED.CFG"), -1);  // it is still a file to FileExists
  SetFileAttributesA("LOCKED.CFG", FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadFileBytes("LOCKED.CFG"), "keep");
}

TEST_F(WindowsFilesTest, SharingViolationIs86) {
  WriteFileBytes("BUSY.DAT", "held");
  OtherProgram game("BUSY.DAT", 0);  // holds it without sharing
  ASSERT_NE(game.h, INVALID_HANDLE_VALUE);
  FileHandle h = 7;
  OpenFile(files, "BUSY.DAT", h);
  EXPECT_EQ(h, -1);
  EXPECT_EQ(LastErrorNumber(files), 86);
  EXPECT_NE(LastFailureText(files).find("BUSY.DAT: "), std::string::npos);
  EXPECT_EQ(LastFailureText(files).find_first_of("\r\n"), std::string::npos);
  CreateEmptyFile(files, "BUSY.DAT");
  EXPECT_EQ(LastErrorNumber(files), 86);
  ReplaceFile(files, "BUSY.DAT", "new");
  EXPECT_EQ(LastErrorNumber(files), 86);
  EXPECT_EQ(FileExists(files, "BUSY.DAT"), -1);
  CloseHandle(game.h);
  game.h = INVALID_HANDLE_VALUE;
  EXPECT_EQ(ReadFileBytes("BUSY.DAT"), "held");
  // A program that shares reading and writing does not stand in the way.
  OtherProgram sharing("BUSY.DAT", FILE_SHARE_READ | FILE_SHARE_WRITE);
  h = Open("BUSY.DAT");
  EXPECT_NE(h, -1);
  CloseFile(files, h);
}

TEST_F(WindowsFilesTest, LockViolationIs85) {
  if (UnderWine()) GTEST_SKIP() << "wine does not refuse reads and writes in a region another handle has locked";
  WriteFileBytes("NODES.DAT", std::string(46 * 3, 'n'));
  OtherProgram game("NODES.DAT", FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_NE(game.h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(LockFile(game.h, 46, 0, 46, 0));  // node 2
  FileHandle h = Open("NODES.DAT");
  ASSERT_NE(h, -1);
  std::vector<std::uint8_t> record(46);
  ReadRecord(files, h, record, 1, 46);
  EXPECT_EQ(LastErrorNumber(files), 0);
  ReadRecord(files, h, record, 2, 46);
  EXPECT_EQ(LastErrorNumber(files), 85);
  WriteRecord(files, h, record, 2, 46);
  EXPECT_EQ(LastErrorNumber(files), 85);
  CloseFile(files, h);
  UnlockFile(game.h, 46, 0, 46, 0);
}

TEST_F(WindowsFilesTest, ReplaceFileLeavesNoTemporaryFileAndKeepsTheOldOnFailure) {
  WriteFileBytes("BRIMVALE.CFG", "old");
  ReplaceFile(files, "brimvale.cfg", "new\r\n");
  EXPECT_EQ(LastErrorNumber(files), 0);
  EXPECT_EQ(ReadFileBytes("BRIMVALE.CFG"), "new\r\n");
  ReplaceFile(files, "NEW.CFG", "made");
  EXPECT_EQ(LastErrorNumber(files), 0);
  EXPECT_EQ(ReadFileBytes("NEW.CFG"), "made");
  {
    // Held open by a program that lets others read and write it but not replace it.
    OtherProgram game("BRIMVALE.CFG", FILE_SHARE_READ | FILE_SHARE_WRITE);
    ReplaceFile(files, "BRIMVALE.CFG", "lost");
    EXPECT_NE(LastErrorNumber(files), 0);
    // In use, which Windows words as "access denied": told as the sharing violation it is,
    // not taken for a folder that refuses the rename (which would write the file in place).
    EXPECT_EQ(LastErrorNumber(files), 86);
  }
  EXPECT_EQ(ReadFileBytes("BRIMVALE.CFG"), "new\r\n");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"BRIMVALE.CFG", "NEW.CFG"}));
}

// A temporary file a killed save left beside the file goes with the next replace of that
// file; nothing else does: other names (a sysop's own ".DOORINFO.DAT.backup", names of an
// older shape, near misses), one that a program still has open (a save in progress), a
// folder. On Windows "held" is any open handle: the clean-up's own open, which shares
// nothing, fails on it.
TEST_F(WindowsFilesTest, ReplaceFileRemovesOnlyStaleTemporaryFilesOfItsFile) {
  WriteFileBytes("DOORINFO.DAT", "old");
  for (const char* name : {".DOORINFO.DAT.backup", ".DOORINFO.DAT.abc123", ".DOORINFO.DAT.brimvale-abc1234.tmp",
                           ".DOORINFO.DAT.brimvale-abcd1234.tmp~", ".OTHER.DAT.brimvale-abcd1234.tmp",
                           "DOORINFO.DAT.brimvale-abcd1234.tmp", ".DOORINFO.DAT.brimvale-held1234.tmp"})
    WriteFileBytes(name, "x");
  WriteFileBytes(".DOORINFO.DAT.brimvale-abcd1234.tmp", "stale");
  WriteFileBytes(".DOORINFO.DAT.brimvale-zz99zz99.tmp", "stale");
  fs::create_directory(".DOORINFO.DAT.brimvale-fold1234.tmp");
  {
    // A save still running, whose handle shares everything (as CreateTempAt's does).
    OtherProgram save(".DOORINFO.DAT.brimvale-held1234.tmp", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    ASSERT_NE(save.h, INVALID_HANDLE_VALUE);
    ReplaceFile(files, "DOORINFO.DAT", "new");
    EXPECT_EQ(LastErrorNumber(files), 0) << LastFailureText(files);
  }
  EXPECT_EQ(ReadFileBytes("DOORINFO.DAT"), "new");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".DOORINFO.DAT.abc123", ".DOORINFO.DAT.backup",
                                             ".DOORINFO.DAT.brimvale-abc1234.tmp",
                                             ".DOORINFO.DAT.brimvale-abcd1234.tmp~",
                                             ".DOORINFO.DAT.brimvale-fold1234.tmp",
                                             ".DOORINFO.DAT.brimvale-held1234.tmp",
                                             ".OTHER.DAT.brimvale-abcd1234.tmp", "DOORINFO.DAT",
                                             "DOORINFO.DAT.brimvale-abcd1234.tmp"}));
  // Once let go, the held one is stale too.
  ReplaceFile(files, "DOORINFO.DAT", "newer");
  EXPECT_EQ(LastErrorNumber(files), 0);
  EXPECT_FALSE(fs::exists(".DOORINFO.DAT.brimvale-held1234.tmp"));
  EXPECT_EQ(ReadFileBytes("DOORINFO.DAT"), "newer");
}

TEST_F(WindowsFilesTest, HandlesAndWildcards) {
  fs::create_directory("SUB.DAT");
  WriteFileBytes("HIDDEN.DAT", "h");
  SetFileAttributesA("HIDDEN.DAT", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  EXPECT_EQ(FileExists(files, "*.DAT"), -1);
  EXPECT_EQ(FileExists(files, "H?DDEN.*"), -1);
  EXPECT_EQ(FileExists(files, "SUB.DAT"), 0);  // folders never match
  EXPECT_EQ(FileExists(files, "S*.DAT"), 0);
  EXPECT_EQ(LastErrorNumber(files), 53);
  SetFileAttributesA("HIDDEN.DAT", FILE_ATTRIBUTE_NORMAL);

  CloseFile(files, 2);
  EXPECT_EQ(LastErrorNumber(files), 52);
  std::vector<FileHandle> open;
  for (int i = 0; i < 64; ++i) {
    FileHandle h = Open("HIDDEN.DAT");
    ASSERT_NE(h, -1) << i;
    open.push_back(h);
  }
  EXPECT_EQ(Open("HIDDEN.DAT"), -1);
  EXPECT_EQ(LastErrorNumber(files), 78);
  for (FileHandle h : open) CloseFile(files, h);
  EXPECT_EQ(LastErrorNumber(files), 0);
}

}  // namespace
}  // namespace services

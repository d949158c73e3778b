// The file services' rules that hold on every system, against real files in a fresh
// temporary folder (built for Windows too, where they run under wine): names up to 78
// characters, ReadLine's line ends (CR LF, LF alone, CR alone, a final 0x1A, lines that fill
// the scratch), length and truncation, reading a read-only file, CheckReplaceable. On POSIX
// each ReadLine step also checks where the file stands afterwards; on Windows the next line
// read shows it.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "files_frame.h"

namespace services {
namespace {

namespace fs = std::filesystem;
using test_support::ReadFileBytes;
using test_support::WriteFileBytes;
using files_test::Listing;
#ifndef _WIN32
using files_test::PositionOf;
#endif

class FilesEverywhereTest : public files_test::FileServicesFrame {};

TEST_F(FilesEverywhereTest, ReadLineFollowsTheLineRules) {
  struct Step {
    std::string line;
    int number;
    long position;  // after the call
  };
  struct Case {
    const char* what;
    std::string bytes;
    std::size_t capacity;
    std::vector<Step> steps;
  };
  const std::string x79(79, 'x'), x80(80, 'x');
  const std::vector<Case> cases = {
      {"CR LF", "AB\r\nCD", 80, {{"AB", 0, 4}, {"CD", 0, 6}, {"", 62, 6}}},
      {"bare CR ends the line and keeps the next byte", "AB\rXCD\r\n", 80,
       {{"AB", 0, 3}, {"XCD", 0, 8}, {"", 62, 8}}},
      {"LF only", "AB\nCD\n", 80, {{"AB", 0, 3}, {"CD", 0, 6}, {"", 62, 6}}},
      {"CR only", "AB\rCD\r", 80, {{"AB", 0, 3}, {"CD", 0, 6}, {"", 62, 6}}},
      {"mixed ends", "A\r\nB\nC\rD", 80, {{"A", 0, 3}, {"B", 0, 5}, {"C", 0, 7}, {"D", 0, 8}, {"", 62, 8}}},
      {"LF CR is two line ends", "A\n\rB", 80, {{"A", 0, 2}, {"", 0, 3}, {"B", 0, 4}}},
      {"CR last in the window, LF next", "ABC\r\nD", 4, {{"ABC", 0, 5}, {"D", 0, 6}}},
      {"CR last in the window, a character next", "ABC\rDE", 4, {{"ABC", 0, 4}, {"DE", 0, 6}}},
      {"CR last in the window and the file", "ABC\r", 4, {{"ABC", 0, 4}, {"", 62, 4}}},
      {"CR at the end of the 80-byte window", x79 + "\rCD", 80, {{x79, 0, 80}, {"CD", 0, 82}}},
      {"LF at the end of the 80-byte window", x79 + "\nCD", 80, {{x79, 0, 80}, {"CD", 0, 82}}},
      {"exactly 80 before LF", x80 + "\nCD", 80, {{x80, 83, 80}, {"", 0, 81}, {"CD", 0, 83}}},
      {"0x1A before LF", "AB\x1A\nCD", 80, {{"AB", 0, 4}, {"CD", 0, 6}}},
      {"0x1A after the last LF", "AB\n\x1A", 80, {{"AB", 0, 3}, {"", 0, 4}, {"", 62, 4}}},
      {"final 0x1A", "AB\r\n\x1A", 80, {{"AB", 0, 4}, {"", 0, 5}, {"", 62, 5}}},
      {"0x1A before CR", "AB\x1A\r\nCD", 80, {{"AB", 0, 5}, {"CD", 0, 7}}},
      {"0x1A only at the end", "A\x1A" "B\r\n", 80, {{"A\x1A" "B", 0, 5}}},
      {"79 fit", x79 + "\r\nCD", 80, {{x79, 0, 81}, {"CD", 0, 83}}},
      {"exactly 80", x80 + "\r\nCD", 80, {{x80, 83, 80}, {"", 0, 82}, {"CD", 0, 84}}},
      {"80 with 0x1A", x79 + "\x1A", 80, {{x79, 83, 80}, {"", 62, 80}}},
      {"longer than the scratch", "ABCD\r\nE", 3, {{"ABC", 83, 3}, {"D", 0, 6}, {"E", 0, 7}}},
      {"CR as the last byte", "AB\r", 80, {{"AB", 0, 3}, {"", 62, 3}}},
      {"empty lines and blanks", "\r\n  A  \r\n", 80, {{"", 0, 2}, {"  A  ", 0, 9}, {"", 62, 9}}},
      {"empty file", "", 80, {{"", 62, 0}}},
      {"no scratch", "AB\r\n", 0, {{"", 83, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes("LINES.TXT", c.bytes);
    FileHandle h = Open("LINES.TXT");
    // A handle below 5 counts as a failed open here, so the case stops instead of reading through
    // it.
    ASSERT_GE(h, 5);
    // Each step is one ReadLine call. The next step goes on from wherever the previous call left
    // the file, so the steps of a case must run in order.
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE(i);
      // A fresh scratch of c.capacity bytes is the most ReadLine may return. With capacity 0 it
      // returns nothing and sets 83 without moving the file.
      std::string scratch(c.capacity, ' ');
      // In "exactly 80 before LF", 80 bytes fill the scratch, giving 83 at position 80. The next
      // call meets the LF alone and returns an empty line at 81, then "CD" ends at 83. At the end
      // of the file the result is an empty line with 62.
      EXPECT_EQ(ReadLine(files, h, scratch), c.steps[i].line);
      EXPECT_EQ(LastErrorNumber(files), c.steps[i].number);
#ifndef _WIN32
      EXPECT_EQ(PositionOf("LINES.TXT"), c.steps[i].position);
#endif
    }
    // Closing before the next case matters because WriteFileBytes rewrites LINES.TXT for every
    // case.
    CloseFile(files, h);
  }
}

TEST_F(FilesEverywhereTest, NamesOfUpTo78CharactersArePassedOn) {
  const std::string longest(78, 'A');
  const std::string too_long(79, 'A');
  // The 78-character name is looked up and simply not found (53), not refused as too long. This
  // shows it reaches the file system.
  EXPECT_EQ(FileExists(files, longest), 0);
  EXPECT_EQ(LastErrorNumber(files), 53);
  CreateEmptyFile(files, longest);
  EXPECT_EQ(LastErrorNumber(files), 0);
  EXPECT_TRUE(fs::exists(longest));
  // All four operations must refuse a 79-character name with 64. h starts at 0, so case 1 also
  // proves that OpenFile sets it to -1.
  for (auto op : {0, 1, 2, 3}) {
    SCOPED_TRACE(op);
    FileHandle h = 0;
    switch (op) {
      case 0: EXPECT_EQ(FileExists(files, too_long), 0); break;
      case 1: OpenFile(files, too_long, h); EXPECT_EQ(h, -1); break;
      case 2: CreateEmptyFile(files, too_long); break;
      case 3: ReplaceFile(files, too_long, "x"); break;
    }
    EXPECT_EQ(LastErrorNumber(files), 64);
  }
  // A 3-byte name holding a NUL byte is refused with 64, not cut short at the NUL.
  EXPECT_EQ(FileExists(files, std::string("A\0B", 3)), 0);
  EXPECT_EQ(LastErrorNumber(files), 64);
}

TEST_F(FilesEverywhereTest, LengthAndTruncate) {
  WriteFileBytes("DOORINFO.DAT", std::string(138, 'r'));
  FileHandle h = Open("DOORINFO.DAT");
  ASSERT_GE(h, 5);
  EXPECT_EQ(FileLength(files, h), 138u);
  // Record 5 of 46 bytes starts at (5-1)*46 = 184 and ends at 230. This shows records count from 1
  // and the file grows to hold them.
  WriteRecord(files, h, std::vector<std::uint8_t>(46, 'n'), 5, 46);
  EXPECT_EQ(FileLength(files, h), 230u);
  TruncateFile(files, h, 138);
  EXPECT_EQ(LastErrorNumber(files), 0);
  EXPECT_EQ(FileLength(files, h), 138u);
  CloseFile(files, h);
  // The truncation took off only the written record, leaving the first 138 bytes as they were.
  EXPECT_EQ(ReadFileBytes("DOORINFO.DAT"), std::string(138, 'r'));
  // Once closed, the handle is no longer valid. FileLength then gives 0 and TruncateFile does
  // nothing, both with 52.
  EXPECT_EQ(FileLength(files, h), 0u);
  EXPECT_EQ(LastErrorNumber(files), 52);
  TruncateFile(files, h, 0);
  EXPECT_EQ(LastErrorNumber(files), 52);
}

// Reading needs no write permission; a read-only handle refuses writes.
TEST_F(FilesEverywhereTest, ReadOnlyOpenTakesFilesWithoutWritePermission) {
  WriteFileBytes("BRIMVALE.CFG", "Board\r\n", 0444);
  FileHandle h = -1;
  // The name is given in lower case while the file on disk is upper case, yet the open still finds
  // it.
  OpenFileReadOnly(files, "brimvale.cfg", h);
  ASSERT_GE(h, 5) << LastFailureText(files);
  std::string scratch(80, ' ');
  EXPECT_EQ(ReadLine(files, h, scratch), "Board");
  WriteText(files, h, "x");
  EXPECT_NE(LastErrorNumber(files), 0);
  CloseFile(files, h);
  // The refused write left the file byte for byte as before.
  EXPECT_EQ(ReadFileBytes("BRIMVALE.CFG"), "Board\r\n");
  // h still holds the closed handle here, so the -1 that follows comes from this failed open.
  OpenFileReadOnly(files, "MISSING.CFG", h);
  EXPECT_EQ(h, -1);
  EXPECT_EQ(LastErrorNumber(files), 53);
}

// What ReplaceFile would refuse, told without writing anything.
TEST_F(FilesEverywhereTest, CheckReplaceableTellsWithoutWriting) {
  WriteFileBytes("BRIMVALE.CFG", "old", 0644);
  WriteFileBytes("READONLY.CFG", "old", 0444);
  fs::create_directory("FOLDER");
  struct Case {
    const char* name;
    int number;
  };
  // The expected numbers are: an existing writable file and a new name in the current folder pass
  // with 0, a read-only file gives 87, a folder 75, a missing folder 76 and an empty name 64.
  const Case cases[] = {
      {"BRIMVALE.CFG", 0}, {"NEW.CFG", 0}, {"READONLY.CFG", 87}, {"FOLDER", 75}, {"NOWHERE\\NEW.CFG", 76}, {"", 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckReplaceable(files, c.name);
    EXPECT_EQ(LastErrorNumber(files), c.number);
  }
  // NEW.CFG is absent and no other file appeared, so none of the checks created anything.
  EXPECT_EQ(Listing("."), "BRIMVALE.CFG,FOLDER,READONLY.CFG");
}

}  // namespace
}  // namespace services

// The screen source compiler: the bytes it writes and the faults it reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "slbtool/slb_library.h"

namespace slb {
namespace {

std::string Compile(const std::string& source) {
  std::vector<Screen> screens;
  std::string error;
  EXPECT_TRUE(CompileSource(source, "t.scr", screens, error)) << error;
  return screens.empty() ? std::string() : screens.back().data;
}

std::string CompileError(const std::string& source) {
  std::vector<Screen> screens;
  std::string error;
  EXPECT_FALSE(CompileSource(source, "t.scr", screens, error));
  return error;
}

TEST(SlbCompile, WritesPositionColoursTextAndBlankRuns) {
  const std::string data = Compile(
      "screen 5 \"demo\"\n"
      "area 1,1 25,80\n"
      "@5,10 fg=white bg=blue\n"
      "|Hi\n"
      "|a    {fg=yellow}b{}c│\n");
  EXPECT_EQ(data,
            "\x1B" "P\x05\x0A" "\x1B" "F\x0F" "\x1B" "B\x01" "Hi"
            "\x1B" "P\x06\x0A" "a\x1B" "J\x04" "\x1B" "F\x0E" "b" "\x1B" "F\x0F" "c\xB3");
}

TEST(SlbCompile, ColourZeroIsWrittenAsTheCharacterZero) {
  EXPECT_EQ(Compile("screen 1 \"x\"\narea 1,1 1,80\n@1,1 fg=black bg=grey\n|k\n"),
            "\x1B" "P\x01\x01" "\x1B" "B\x07" "k");
  EXPECT_EQ(Compile("screen 1 \"x\"\narea 1,1 1,80\n@1,1 fg=3 bg=2\n|k\n@1,2 fg=0 bg=0\n|k\n"),
            "\x1B" "P\x01\x01\x1B" "F\x03\x1B" "B\x02k\x1B" "P\x01\x02\x1B" "F0\x1B" "B0k");
}

TEST(SlbCompile, FillDrawsEveryRowOfTheRectangle) {
  EXPECT_EQ(Compile("screen 1 \"x\"\narea 2,3 3,7\nfill 2,3 3,7 bg=red\n"),
            "\x1B" "F\x07\x1B" "B\x04\x1B" "P\x02\x03\x1B" "J\x05\x1B" "P\x03\x03\x1B" "J\x05");
}

TEST(SlbCompile, ReportsFaultsWithFileAndLine) {
  const std::string head = "screen 9 \"x\"\narea 18,4 22,77\n@18,4\n";
  struct Case {
    const char* name;
    std::string source;
    std::string error;
  };
  const Case cases[] = {
      {"character without a code page 437 byte", head + "|ok\n|a — dash\n",
       "t.scr:5: character U+2014 (—) has no code page 437 byte"},
      {"character that is the command byte", head + "|←\n",
       "t.scr:4: character U+2190 (←) is code 0x1B, the library's command byte"},
      {"text past the right edge of the area", head + "|" + std::string(75, 'x') + "\n",
       "t.scr:4: the screen leaves its area at row 18, column 78 (area: rows 18 to 22, columns 4 to 77)"},
      {"text below the area", head + "|1\n|2\n|3\n|4\n|5\n|6\n",
       "t.scr:9: the screen leaves its area at row 23, column 4 (area: rows 18 to 22, columns 4 to 77)"},
      {"text left of the area", "screen 9 \"x\"\narea 18,4 22,77\n@18,3\n|x\n",
       "t.scr:4: the screen leaves its area at row 18, column 3 (area: rows 18 to 22, columns 4 to 77)"},
      {"fill larger than the area", "screen 9 \"x\"\narea 18,4 22,77\nfill 17,4 22,77\n",
       "t.scr:3: the screen leaves its area at row 17, column 4 (area: rows 18 to 22, columns 4 to 77)"},
      {"text in a keep-out", "screen 9 \"x\"\narea 1,1 25,80\nkeepout 2,28 2,77\n@2,20\n|12345678x\n",
       "t.scr:5: the screen draws at row 2, column 28, inside its keep-out rows 2 to 2, columns 28 to 77"},
      {"text past column 80", "screen 9 \"x\"\narea 1,1 25,80\n@1,79\n|abc\n",
       "t.scr:4: the text runs past column 80 on row 1"},
      {"text without a place", "screen 9 \"x\"\narea 1,1 25,80\n|abc\n",
       "t.scr:3: text without a place: write an @ROW,COLUMN line first"},
      {"drawing without an area", "screen 9 \"x\"\n@1,1\n|abc\n",
       "t.scr:3: no area given: write an area line before drawing"},
      {"text before any screen", "|abc\n", "t.scr:1: text before the first screen line"},
      {"name too long", "screen 9 \"twenty-one characters\"\n", "t.scr:1: a screen's name has at most 20 characters"},
      {"screen number out of reach", "screen 1172 \"x\"\n",
       "t.scr:1: screen needs a number from 1 to 1171 and a \"name\""},
      {"unknown colour", head + "color fg=pink\n",
       "t.scr:4: colour \"pink\": give a name (black, blue, ... white) or 0 to 31"},
      {"bright background", head + "color bg=yellow\n", "t.scr:4: background yellow is not one of colours 0 to 7"},
      {"unclosed brace", head + "|a {fg=red b\n", "t.scr:4: a { without its }; write {{ for the character itself"},
      {"tab in text", head + "|a\tb\n", "t.scr:4: a tab character; write blanks instead"},
      {"not UTF-8", head + "|a\xE9z\n", "t.scr:4: the text is not valid UTF-8"},
      {"unknown line", head + "box 1,1 2,2\n",
       "t.scr:4: unknown line \"box\" (expected screen, area, keepout, color, fill, @ROW,COLUMN or | text)"},
      {"screen without area", "screen 9 \"x\"\n", "t.scr:1: screen 9 has no area line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CompileError(c.source), c.error);
  }
}

TEST(SlbCompile, BracesAndBlanksInText) {
  EXPECT_EQ(Compile("screen 1 \"x\"\narea 1,1 1,80\n@1,1 fg=7\n|{{a}   \n"),
            "\x1B" "P\x01\x01\x1B" "F\x07{a}   ");
}

TEST(SlbLibrary, IndexAndDataRoundTrip) {
  std::vector<Screen> screens{{3, "third", "ccc", "a:1"}, {1, "first", "a", "a:2"}};
  std::string library, error;
  ASSERT_TRUE(BuildLibrary(screens, library, error)) << error;
  ASSERT_EQ(library.size(), 3u * 28 + 4);
  const std::vector<IndexEntry> index = ReadIndex(library);
  ASSERT_EQ(index.size(), 3u);
  EXPECT_EQ(index[0].start, 85u);
  EXPECT_EQ(index[0].length, 1u);
  EXPECT_EQ(index[0].name, "first");
  EXPECT_EQ(index[1].length, 0u);  // no screen 2
  EXPECT_EQ(index[2].start, 86u);
  EXPECT_EQ(index[2].name, "third");
  EXPECT_EQ(library.substr(8, 20), "first" + std::string(15, ' '));
  EXPECT_EQ(ScreenData(library, 1), "a");
  EXPECT_EQ(ScreenData(library, 2), "");
  EXPECT_EQ(ScreenData(library, 3), "ccc");
  EXPECT_EQ(ScreenData(library, 4), "");  // past the index: the first data bytes, not an entry
}

TEST(SlbLibrary, TwoScreensWithOneNumberAreRefused) {
  std::vector<Screen> screens{{3, "a", "x", "a.scr:1"}, {3, "b", "y", "b.scr:7"}};
  std::string library, error;
  EXPECT_FALSE(BuildLibrary(screens, library, error));
  EXPECT_EQ(error, "b.scr:7: screen 3 is already defined at a.scr:1");
}

TEST(SlbLibrary, PlainPictureShowsTheGlyphs) {
  const platform::ScreenImage image = RenderScreens({"\x1B" "P\x02\x03\x1B" "F\x07\xC9\xCD\xBB ok"});
  const std::string text = PictureText(image, false);
  EXPECT_EQ(text, "\n  ╔═╗ ok\n" + std::string(23, '\n'));
  const std::string coloured = PictureText(image, true);
  EXPECT_NE(coloured.find("\x1B[0;37;40m"), std::string::npos);
}

}  // namespace
}  // namespace slb

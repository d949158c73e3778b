#include "common/visible_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace common {
namespace {

bool HasControlByte(const std::string& text) {
  for (char c : text)
    if (IsControlByte(static_cast<unsigned char>(c))) return true;
  return false;
}

TEST(VisibleText, ShowsControlBytesAsHexAndKeepsTheRest) {
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain text and a DOS name", "NODES\\NODE1\\DOORINFO.DAT", "NODES\\NODE1\\DOORINFO.DAT"},
      {"window title and clear screen", "A\x1b]0;owned\x07\x1b[2J", "A\\x1b]0;owned\\x07\\x1b[2J"},
      {"NUL, tab, CR, LF", std::string("a\0b\tc\rd\ne", 9), "a\\x00b\\x09c\\x0dd\\x0ae"},
      {"DEL", "x\x7fy", "x\\x7fy"},
      {"8-bit CSI alone", "1\x9b" "2J", "1\\x9b2J"},
      {"C1 range ends", "\x80\x9f\xa0\xff", "\\x80\\x9f\xa0\xff"},
      {"UTF-8 without C1 bytes stays", "caf\xc3\xa9 \xc3\xbc", "caf\xc3\xa9 \xc3\xbc"},
      {"U+009B, the C1 CSI as UTF-8", "\xc2\x9b", "\\xc2\\x9b"},
      {"a character with a C1 byte goes whole", "\xe2\x82\xac", "\\xe2\\x82\\xac"},
      {"box line U+2500", "\xe2\x94\x80", "\\xe2\\x94\\x80"},
      {"a cut character: its bytes alone", "\xe2\x82", "\xe2\\x82"},
      {"overlong form is no character", "\xe0\x80\x9b", "\xe0\\x80\\x9b"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(VisibleText(c.in), c.out);
  }
}

// Whatever comes in, nothing a terminal acts on comes out, and a second pass changes nothing.
TEST(VisibleText, NoControlByteSurvivesAnyInput) {
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_FALSE(HasControlByte(VisibleText(one))) << b;
  }
  std::mt19937 random(12);
  for (int k = 0; k < 2000; ++k) {
    std::string text(random() % 24, '\0');
    for (char& c : text) c = static_cast<char>(random() % 256);
    const std::string shown = VisibleText(text);
    EXPECT_FALSE(HasControlByte(shown));
    EXPECT_EQ(VisibleText(shown), shown);
  }
}

// Long runs of plain text are taken eight bytes at a time: a byte at the edge of the printable
// range is judged right wherever it sits in such a run.
TEST(VisibleText, EdgeBytesAnywhereInALongLine) {
  const std::string line = "Cannot give TROPHIX-4711.TMP the owner and mode of RIDDLE.CHP";
  struct Edge {
    char byte;
    std::string shown;
  };
  const Edge edges[] = {{'\x00', "\\x00"}, {'\x1f', "\\x1f"}, {' ', " "},        {'~', "~"},
                        {'\x7f', "\\x7f"}, {'\x80', "\\x80"}, {'\x9f', "\\x9f"}, {'\xa0', "\xa0"}};
  for (const Edge& e : edges)
    for (std::size_t at = 0; at < line.size(); ++at) {
      std::string in = line;
      in[at] = e.byte;
      const std::string want = line.substr(0, at) + e.shown + line.substr(at + 1);
      ASSERT_EQ(VisibleText(in), want) << "byte " << static_cast<int>(static_cast<unsigned char>(e.byte)) << " at " << at;
    }
}

}  // namespace
}  // namespace common

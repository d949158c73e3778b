// The walk over screen data: each case draws hand-made bytes on a fresh screen and
// compares the whole grid with the cells the case expects to change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/screen_lib.h"
#include "services/text_screen.h"
#include "testing/setup_support.h"
#include "testing/support.h"

namespace {

using platform::Cell;
using test_support::Esc;

struct Run {
  int row;
  int column;
  std::string text;
  int attribute;
};

struct WalkCase {
  const char* name;
  std::string data;
  std::vector<Run> runs;  // drawn in this order over a fresh screen
};

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

platform::ScreenImage Expected(const std::vector<Run>& runs) {
  platform::ScreenImage image;
  for (const Run& run : runs) {
    int index = (run.row - 1) * 80 + (run.column - 1);
    for (char ch : run.text) {
      if (index >= 0 && index < 2000)
        image.cells[static_cast<std::size_t>(index)] = Cell{static_cast<std::uint8_t>(ch),
                                                            static_cast<std::uint8_t>(run.attribute)};
      ++index;
    }
  }
  return image;
}

std::string Describe(const platform::ScreenImage& image, int index) {
  const Cell& c = image.cells[static_cast<std::size_t>(index)];
  return "row " + std::to_string(index / 80 + 1) + " col " + std::to_string(index % 80 + 1) + ": char " +
         std::to_string(c.ch) + " attr " + std::to_string(c.attr);
}

class ScreenWalk : public ::testing::TestWithParam<WalkCase> {
 protected:
  services::TextScreen screen_;  // a fresh screen: blank, light grey on black
};

TEST_P(ScreenWalk, DrawsExactlyTheExpectedCells) {
  const WalkCase& c = GetParam();
  services::DrawScreenData(screen_, c.data);
  const platform::ScreenImage want = Expected(c.runs);
  const platform::ScreenImage& got = screen_.image;
  for (int i = 0; i < 2000; ++i) {
    const Cell& a = got.cells[static_cast<std::size_t>(i)];
    const Cell& b = want.cells[static_cast<std::size_t>(i)];
    if (a.ch != b.ch || a.attr != b.attr) {
      ADD_FAILURE() << "got " << Describe(got, i) << ", want " << Describe(want, i);
      return;
    }
  }
}

const std::string kPos5x10 = Esc('P', {5, 10});

INSTANTIATE_TEST_SUITE_P(
    Rules, ScreenWalk,
    ::testing::Values(
        WalkCase{"HiInWhiteOnBlue", Bytes({0x1B, 0x50, 0x05, 0x0A, 0x1B, 0x46, 0x0F, 0x1B, 0x42, 0x01, 0x48, 0x69}),
                 {{5, 10, "Hi", 31}}},
        WalkCase{"UnknownLetterDropsOnlyTheEsc", kPos5x10 + Esc('F', {15}) + "ab" + Esc('x', {}) + "cd",
                 {{5, 10, "abxcd", 15}}},
        // A small f is not a command either: it is drawn, and the 0x0E after it too.
        WalkCase{"CommandLettersAreCapitalsOnly", kPos5x10 + Esc('F', {7}) + Esc('f', {14}) + "z",
                 {{5, 10, "f\x0Ez", 7}}},
        // The first ESC alone is dropped; the second starts a command, here one cut short.
        WalkCase{"EscAfterEscStartsACommand", kPos5x10 + Esc('F', {7}) + "a\x1B\x1B" "F\x0E" "b",
                 {{5, 10, "a", 7}, {5, 11, "b", 14}}},
        WalkCase{"EscAfterEscThenCutShort", kPos5x10 + Esc('F', {7}) + "\x1B\x1B" "F", {}},
        WalkCase{"EscAsLastByteFlushesAndEnds", kPos5x10 + Esc('F', {7}) + "end\x1B", {{5, 10, "end", 7}}},
        WalkCase{"BlankRunOfZeroDrawsNothing", kPos5x10 + Esc('F', {7}) + "a" + Esc('J', {0}) + "b",
                 {{5, 10, "ab", 7}}},
        WalkCase{"BlankRunMovesTheColumn",
                 kPos5x10 + Esc('F', {14}) + Esc('B', {1}) + "a" + Esc('J', {3}) + "b",
                 {{5, 10, "a   b", 30}}},
        WalkCase{"CharacterZeroIsColourZero",
                 kPos5x10 + Esc('F', {15}) + Esc('B', {4}) + "a" + Esc('F', {0x30}) + "b" + Esc('F', {0x00}) + "c" +
                     Esc('B', {0x30}) + Esc('F', {7}) + "d",
                 {{5, 10, "a", 79}, {5, 11, "b", 64}, {5, 12, "c", 64}, {5, 13, "d", 7}}},
        WalkCase{"ColourChangesSplitALine",
                 kPos5x10 + Esc('F', {7}) + "Press " + Esc('F', {14}) + "Enter" + Esc('F', {7}) + " now",
                 {{5, 10, "Press ", 7}, {5, 16, "Enter", 14}, {5, 21, " now", 7}}},
        WalkCase{"BlinkingForegroundAndWrappingBackground", kPos5x10 + Esc('F', {20}) + Esc('B', {9}) + "!",
                 {{5, 10, "!", 0x80 | 0x14}}},
        // Attribute 255 writes the characters and keeps the cells' colours.
        WalkCase{"Attribute255KeepsColours", kPos5x10 + Esc('F', {31}) + Esc('B', {7}) + "k", {{5, 10, "k", 7}}},
        WalkCase{"PositionTakesEffectAtTheNextFlush",
                 Esc('P', {2, 3}) + Esc('F', {7}) + "one" + Esc('P', {3, 3}) + "two",
                 {{2, 3, "one", 7}, {3, 3, "two", 7}}},
        WalkCase{"ColumnGrowsPast80OntoTheNextRow",
                 Esc('P', {1, 78}) + Esc('F', {7}) + "abcde" + Esc('F', {2}) + "f",
                 {{1, 78, "abcde", 7}, {2, 3, "f", 2}}},
        WalkCase{"PositionBeyondColumn80AddressesTheNextRow", Esc('P', {3, 85}) + Esc('F', {7}) + "x",
                 {{4, 5, "x", 7}}},
        WalkCase{"NothingBelowTheLastRow", Esc('P', {25, 79}) + Esc('F', {7}) + "abcdef" + Esc('P', {200, 1}) + "zz",
                 {{25, 79, "ab", 7}}},
        WalkCase{"TextBeforeAnyPositionIsNotDrawn", "lost" + Esc('P', {1, 1}) + Esc('F', {7}) + "kept",
                 {{1, 1, "kept", 7}}},
        // Only a run that starts at row 0 or column 0 is skipped; the column still moves past it.
        WalkCase{"RowZeroAndColumnZeroAreNotDrawn",
                 Esc('F', {2}) + Esc('P', {0, 5}) + "a" + Esc('P', {5, 0}) + "b" + Esc('J', {2}) + "c",
                 {{5, 1, "  c", 2}}},
        WalkCase{"ForegroundCutShort", kPos5x10 + Esc('F', {7}) + "ab\x1B" "F", {{5, 10, "ab", 7}}},
        WalkCase{"PositionCutShort", kPos5x10 + Esc('F', {7}) + "ab\x1B" "P\x01", {{5, 10, "ab", 7}}},
        WalkCase{"EmptyData", "", {}}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

// Data of the largest length the library can give, all blank runs and positions, stays
// within the grid and keeps the column bounded.
TEST(ScreenWalkLimits, LongDataStaysOnTheGrid) {
  services::TextScreen screen;
  std::string data = Esc('P', {25, 255}) + Esc('F', {15});
  while (data.size() + 3 <= 0xFFFF) data += Esc('J', {255});
  services::DrawScreenData(screen, data);
  for (const Cell& cell : screen.image.cells) ASSERT_EQ(cell.attr, 7);
}

}  // namespace

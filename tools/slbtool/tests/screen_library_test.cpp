// The compiled library of the build: every screen the setup program draws is there and
// stays inside the place the program gives it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/memory_console.h"
#include "services/screen_lib.h"
#include "services/text_screen.h"
#include "slbtool/slb_library.h"
#include "testing/setup_support.h"
#include "testing/support.h"

namespace slb {
namespace {

struct Rect {
  int top, left, bottom, right;
  bool Holds(int r, int c) const { return r >= top && r <= bottom && c >= left && c <= right; }
};

struct Placement {
  int screen;
  Rect area;
  std::vector<Rect> untouched;  // inside the area, left for the program
  bool fills_area;              // drawn in a saved window: must cover all of it
};

const Rect kHelp{18, 4, 22, 77};
const Rect kWhole{1, 1, 25, 80};

std::vector<Placement> Placements() {
  std::vector<Placement> p;
  // The setup screen leaves the value columns (setting 9 is 50 wide) and the help area.
  p.push_back({51, kWhole, {{2, 28, 12, 77}, {14, 28, 16, 77}, kHelp}, false});
  for (int n = 52; n <= 65; ++n) p.push_back({n, kHelp, {}, false});
  p.push_back({66, {13, 28, 17, 65}, {}, true});
  p.push_back({67, {7, 41, 11, 77}, {}, true});
  p.push_back({68, {3, 8, 19, 73}, {{18, 8, 19, 73}}, false});
  // The node table's help screens also write its keys on row 24, over the setup screen's.
  for (int n = 69; n <= 72; ++n)
    p.push_back({n, {18, 1, 24, 80}, {{18, 1, 23, 3}, {18, 78, 23, 80}, {23, 4, 23, 77}}, false});
  p.push_back({73, kWhole, {}, false});
  p.push_back({74, {13, 28, 17, 65}, {}, true});
  p.push_back({75, kHelp, {}, false});
  p.push_back({76, kHelp, {{21, 27, 21, 53}}, false});  // "Configuration file written." goes there
  return p;
}

std::string Library() { return test_support::ReadFileBytes(BRIMVALE_BINARY_DIR "/BRIMVALE.SLB").value_or(""); }

// A byte pair no screen draws: every cell the screen leaves alone keeps it.
constexpr platform::Cell kUntouched{0x00, 0xA5};

TEST(ScreenLibrary, EveryScreenIsPresentAndNamed) {
  const std::string library = Library();
  ASSERT_FALSE(library.empty()) << "BRIMVALE.SLB is missing from the build folder";
  const std::vector<IndexEntry> index = ReadIndex(library);
  ASSERT_GE(index.size(), 76u);
  for (int n = 51; n <= 76; ++n) {
    SCOPED_TRACE(n);
    const IndexEntry& e = index[static_cast<std::size_t>(n - 1)];
    EXPECT_GT(e.length, 0u);
    EXPECT_LE(e.start - 1 + static_cast<std::uint64_t>(e.length), library.size());
    EXPECT_FALSE(e.name.empty());
  }
}

TEST(ScreenLibrary, EveryScreenSetsItsPlaceBeforeItsFirstCharacter) {
  const std::string library = Library();
  for (int n = 51; n <= 76; ++n) {
    SCOPED_TRACE(n);
    const std::string data = ScreenData(library, n);
    std::size_t i = 0;
    bool placed = false;
    while (i < data.size() && data[i] == services::kScreenEsc && i + 1 < data.size()) {
      const char letter = data[i + 1];
      if (letter == 'P') placed = true;
      else if (letter == 'J') break;  // a blank run draws
      else if (letter != 'F' && letter != 'B') break;
      i += letter == 'P' ? 4 : 3;
    }
    EXPECT_TRUE(placed) << "draws at byte " << i << " before any position";
  }
}

TEST(ScreenLibrary, EveryScreenStaysInItsPlace) {
  const std::string library = Library();
  for (const Placement& p : Placements()) {
    SCOPED_TRACE(p.screen);
    services::TextScreen screen;
    screen.image.cells.fill(kUntouched);
    services::DrawScreenData(screen, ScreenData(library, p.screen));
    int drawn = 0;
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) {
        const platform::Cell& cell = screen.image.cells[static_cast<std::size_t>((r - 1) * 80 + c - 1)];
        const bool touched = cell.ch != kUntouched.ch || cell.attr != kUntouched.attr;
        bool allowed = p.area.Holds(r, c);
        for (const Rect& u : p.untouched)
          if (u.Holds(r, c)) allowed = false;
        if (touched) ++drawn;
        if (touched && !allowed) ADD_FAILURE() << "draws at row " << r << ", column " << c;
        if (!touched && p.fills_area && p.area.Holds(r, c))
          ADD_FAILURE() << "leaves row " << r << ", column " << c << " of its window uncovered";
      }
    EXPECT_GT(drawn, 0);
  }
}

// Row 24 is drawn whole by each node table help screen, so no key of the setup screen or of
// another help screen is left showing there.
TEST(ScreenLibrary, NodeTableHelpCoversTheWholeBottomRow) {
  const std::string library = Library();
  for (int n = 69; n <= 72; ++n) {
    SCOPED_TRACE(n);
    services::TextScreen screen;
    screen.image.cells.fill(kUntouched);
    services::DrawScreenData(screen, ScreenData(library, n));
    for (int c = 1; c <= 80; ++c) {
      const platform::Cell& cell = screen.image.cells[static_cast<std::size_t>(23 * 80 + c - 1)];
      EXPECT_FALSE(cell.ch == kUntouched.ch && cell.attr == kUntouched.attr) << "column " << c;
    }
  }
}

}  // namespace
}  // namespace slb

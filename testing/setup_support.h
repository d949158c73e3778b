// What the tests of bh_setup's layers share: a run's state on the in-memory console, reading
// the text screen, how a run came to its stop, and the node table's test data (a small
// screen library, the default table).
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/setup.h"
#include "platform/console/memory_console.h"
#include "services/stop.h"
#include "testing/support.h"

namespace test_support {

// A run of the program as at its start, on `console`: a blank screen in light grey, nothing
// remembered, no file open, an empty configuration.
struct TestSetup : config::Setup {
  explicit TestSetup(platform::MemoryConsole& console) { sv.screen.console = console.Bind(); }
  platform::ScreenImage& Image() { return sv.screen.image; }
};

// Adds keys, or the characters of `text` as keys, to the end of the console's script.
void QueueKeys(platform::MemoryConsole& console, std::initializer_list<int> keys);
void QueueText(platform::MemoryConsole& console, std::string_view text);

// Cells of an image, or of the program's screen as it stands. Rows and columns count from 1.
const platform::Cell& CellOf(const platform::ScreenImage& image, int row, int column);
// The characters of row `row`, columns first to last (inclusive).
std::string RowText(const platform::ScreenImage& image, int row, int first = 1, int last = platform::kScreenCols);
// The attributes of row `row`, columns first to last.
std::vector<int> RowAttrs(const platform::ScreenImage& image, int row, int first = 1,
                          int last = platform::kScreenCols);
// The characters of `count` cells from (row, column).
std::string TextAt(const platform::ScreenImage& image, int row, int column, int count);
int AttrAt(const platform::ScreenImage& image, int row, int column);

// Fills every cell of the image with a pattern that tells the cells apart, so that a later
// comparison sees any cell drawn over.
void PaintPattern(platform::ScreenImage& image);
// True when the rectangle's cells of `before` and `now` are the same.
bool SameCells(const platform::ScreenImage& before, const platform::ScreenImage& now, int top, int left,
               int bottom, int right);

// How a run of the program came to its stop.
struct Outcome {
  bool ended = false;  // false: it came back, or asked for a key after the script was used up
  int status = -1;
  std::string message;
};

// The outcome of a procedure that came back with `stop` (nothing: it came back).
Outcome OutcomeOf(const std::optional<services::Stop>& stop);
// True when the procedure came back by itself, not because its keys ran out.
inline bool RanToEnd(const std::optional<services::Stop>& stop) { return !stop || !stop->input_closed; }

// The node table's test library: a blank screen 51, screen 66 (creation question) and 74 (folder cannot be
// reached) in the question window, 68 the editor's window, help screens 69 to 72 drawing
// "HELP69" ... in the help area.
inline constexpr int kNodeHelpMarkRow = 21;  // "HELP69" ... at column 5
inline constexpr int kNodeQuestionRow = 14;  // the questions' text at column 30
std::string NodeTestLibraryBytes();

// The default record of node n and the default table of 250 of them, written out by hand.
std::string DefaultNodeRecordBytes(int node);
std::string DefaultNodeTableBytes();

}  // namespace test_support

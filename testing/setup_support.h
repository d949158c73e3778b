// What the tests of bh_setup's layers share: putting the whole program back in its starting
// state, reading the text screen, running the program until its key script runs out, and
// the node table's test data (a small screen library, the default table).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/memory_console.h"
#include "testing/support.h"

namespace test_support {

// Everything the program keeps between calls, as at its start: `console` bound as the
// screen (a blank grid in light grey), the field editor's memory, the open files and the last
// failure, where the screen library was found, the window buffer, the node editor's painted
// line and the configuration. The console's own keys and counters are left as they are.
void ResetProgramState(platform::MemoryConsole& console);

// Adds keys, or the characters of `text` as keys, to the end of the console's script.
void QueueKeys(platform::MemoryConsole& console, std::initializer_list<int> keys);
void QueueText(platform::MemoryConsole& console, std::string_view text);

// Cells of an image, or of the program's screen as it stands. Rows and columns count from 1.
const platform::Cell& CellOf(const platform::ScreenImage& image, int row, int column);
// The characters of row `row`, columns first to last (inclusive).
std::string RowText(const platform::ScreenImage& image, int row, int first = 1, int last = platform::kScreenCols);
std::string RowText(int row, int first = 1, int last = platform::kScreenCols);
// The attributes of row `row`, columns first to last.
std::vector<int> RowAttrs(const platform::ScreenImage& image, int row, int first = 1,
                          int last = platform::kScreenCols);
std::vector<int> RowAttrs(int row, int first = 1, int last = platform::kScreenCols);
// The characters of `count` cells from (row, column).
std::string TextAt(const platform::ScreenImage& image, int row, int column, int count);
std::string TextAt(int row, int column, int count);
int AttrAt(const platform::ScreenImage& image, int row, int column);
int AttrAt(int row, int column);

// Fills every cell of the screen with a pattern that tells the cells apart, so that a later
// comparison sees any cell drawn over.
void PaintPattern();
// True when the rectangle's cells of `before` and of the screen now are the same.
bool SameCells(const platform::ScreenImage& before, int top, int left, int bottom, int right);

// Runs `body`; false when it asked for a key after the script was used up. The end of the
// program passes through.
template <typename Body>
bool RunsToEnd(Body body) {
  try {
    body();
    return true;
  } catch (const platform::ScriptExhausted&) {
    return false;
  }
}

// How a run of the program came to its stop.
struct Outcome {
  bool ended = false;  // false: it came back, or asked for a key after the script was used up
  int status = -1;
  std::string message;
};

// Runs `procedure` until it returns, runs out of keys or ends the program.
template <typename Procedure>
Outcome RunUntilStop(Procedure procedure) {
  Outcome out;
  try {
    procedure();
  } catch (const platform::ScriptExhausted&) {
  } catch (const platform::ProgramEnded& e) {
    out.ended = true;
    out.status = e.status;
    out.message = e.message;
  }
  return out;
}

// The node table's test library: screen 66 (creation question) and 74 (folder cannot be
// reached) in the question window, 68 the editor's window, help screens 69 to 72 drawing
// "HELP69" ... in the help area.
inline constexpr int kNodeHelpMarkRow = 21;  // "HELP69" ... at column 5
inline constexpr int kNodeQuestionRow = 14;  // the questions' text at column 30
std::string NodeTestLibraryBytes();

// The default record of node n and the default table of 250 of them, written out by hand.
std::string DefaultNodeRecordBytes(int node);
std::string DefaultNodeTableBytes();

}  // namespace test_support

// The search for the cheapest frame.
//
// The changed cells are drawn row by row, left to right, the rows from a starting row on,
// wrapping round to the top. For one such order the cheapest bytes are found by a search
// over (cursor, colour) after each changed cell: a glyph is written in its colour; a blank
// keeps the colour in effect when that shows its background, else takes its background
// with the foreground and blink kept or taken from the next glyph to draw (or from the
// cell under the cursor at the end); a run of blanks may be erased (ech, el) from where it
// starts, from the first blank of that background before it, or from the one nearest the
// cursor, up to the end of the run, of the last run of changed blanks in that stretch, or
// of the row; a colour change goes before or after the move it comes with, whichever lets
// the move cost less. At the end the cursor goes to its place in the colour of the cell
// there. Where a single way goes on writing cells in the colour in effect, they are taken
// in one step, without branching; each place keeps at most the WaySet::kMax cheapest ways.
//
// The work is proportional to the change: the order is chosen first, by the moves that
// join the rows (CheapestStart), and searched once.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/console/console.h"
#include "platform/terminal/render_prices.h"

namespace platform {

inline constexpr int kScreenCells = kScreenRows * kScreenCols;

// One way of drawing the changed cells so far.
struct Way {
  int cost;
  int erases;           // on equal bytes, the way with fewer erases is kept
  std::int16_t cursor;  // cell, -1 unknown
  std::int16_t pen;     // attribute in effect, -1 unknown
  int stroke;           // its last stroke, -1 none yet
};

// The ways that reach one place of the search: the cheapest few, so that the work per cell
// has a bound.
struct WaySet {
  static constexpr int kMax = 8;
  std::array<Way, kMax> way;
  int count = 0;

  bool empty() const { return count == 0; }
  int size() const { return count; }
  Way* begin() { return way.data(); }
  Way* end() { return way.data() + count; }
  const Way* begin() const { return way.data(); }
  const Way* end() const { return way.data() + count; }
};

// A piece of a way, for writing it out: a move to `first` (the colour change before or
// after it), then cells written or erased.
struct Stroke {
  enum class Kind : std::uint8_t { kWrite, kEraseChars, kEraseLine };
  int parent;                // the stroke before, -1 none
  std::int16_t first;        // the first cell written, or where an erase starts
  std::int16_t last_cell;    // kWrite: the last cell written
  std::int16_t erase_count;  // kEraseChars: how many cells ech erases
  std::int16_t pen;
  Kind kind;
  bool sgr_first;  // the colour change goes before the move
};

// Where a run of changed blanks may be erased instead: the starts and ends worth trying.
struct EraseChoices {
  int starts[3];  // columns
  int start_count = 0;
  int stretch_first = 0;  // the first blank of the stretch of that background
  bool first_run = false;  // the first run of changed blanks in its stretch
  int ends[3];             // last column (kScreenCols: el to the row's end)
  std::size_t covered[3];  // changed cells covered
  int end_count = 0;
};

// The cheapest way found for one order of the rows.
struct Ending {
  int cost = kImpossible;  // bytes, the cursor's visibility and shape not counted
  int erases = kImpossible;
  Way way{};
  bool sgr_first = false;  // of the last move, to the cursor's place
};

// What a frame's search works with, kept from frame to frame by the renderer's owner so that
// a frame allocates nothing once the sizes have settled.
struct SearchState {
  std::array<char, kScreenCells> changed{};
  std::array<std::int16_t, kScreenCells> changed_cells{};  // row after row
  std::array<int, kScreenRows + 1> row_start{};            // where each row starts in changed_cells
  std::array<int, kScreenRows> first_glyph_pen{};  // per row: the colour of its first changed glyph, -1 none
  // The row being drawn, per changed cell: the attribute needed next (-1 none), and where an
  // erase may start there, the choices (an index into `erases`, -1 none).
  std::array<std::int16_t, kScreenCols> pen_ahead{};
  std::array<std::int8_t, kScreenCols> erase_at{};
  std::array<EraseChoices, kScreenCols> erases{};
  std::array<WaySet, kScreenCols + 1> ways_after;  // ways after each changed cell of a row
  WaySet ways;
  std::vector<Stroke> strokes;
  std::vector<int> path;  // the chosen way's strokes, last first
  // The search's work in the last frame, in steps of one way past one cell: it follows the
  // number of changed cells (the tests check that).
  long units = 0;
};

class Search {
 public:
  // The search starts with the cursor on cell `start_cursor` (-1 unknown) in colour
  // `start_pen` (-1 unknown); a visible cursor ends on cell `target`.
  Search(Prices& prices, const ScreenImage& image, SearchState& s, int start_cursor, int start_pen, bool visible,
         int target);

  // The cheapest frame drawing the changed rows from `first_row` on; its strokes are in
  // s.strokes.
  Ending Run(int first_row);

  // Which of the changed rows `rows` (top down, `count` of them) to start from: the one
  // whose order joins the rows, the start and the cursor's place with the cheapest moves,
  // each row taken from its first changed cell to its last.
  int CheapestStart(const int* rows, int count);

  // A move from `from` to `to` with the colour change from `pen` to `new_pen`; `sgr_first`
  // when the change goes first, which lets the move write cells again for less.
  int MoveAndSgrCost(int from, int to, int pen, int new_pen, bool& sgr_first);

 private:
  void DrawRow(int r, int pen_after, WaySet& ways);
  void FindErases(int r, std::size_t m);
  void DrawCell(std::size_t i, int cell);
  std::size_t WriteRun(std::size_t i, std::size_t end);
  void AddWay(std::size_t i, const Way& from, int at, int new_pen, int bytes, int cursor, Stroke::Kind kind,
              int erase_count);
  int AddStroke(int parent, int at, int pen, Stroke::Kind kind, int erase_count, bool sgr_first);

  Prices& prices_;
  const ScreenImage& image_;
  SearchState& s_;
  bool visible_;
  int target_;
  Way start_;
  const std::int16_t* row_cells_ = nullptr;  // the changed cells of the row being drawn
};

}  // namespace platform

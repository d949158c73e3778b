#include "services/text_screen.h"

#include <algorithm>
#include <cstdlib>

#include "common/visible_text.h"

namespace services {
namespace {

using platform::Cell;
using platform::kScreenCols;
using platform::kScreenRows;

// The one screen of the program and the back end that shows it.
struct ScreenState {
  platform::Console console;
  platform::ScreenImage image;
  std::uint8_t current_color = 7;
};

ScreenState& State() {
  static ScreenState state;
  return state;
}

// Index of cell (row, column) in the grid, or -1 when it lies outside.
int CellIndex(int row, int column) {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenCols) return -1;
  return (row - 1) * kScreenCols + (column - 1);
}

Cell* CellAt(int row, int column) {
  int i = CellIndex(row, column);
  return i < 0 ? nullptr : &State().image.cells[static_cast<std::size_t>(i)];
}

void Present() {
  ScreenState& s = State();
  if (s.console.present) s.console.present(s.console.self, s.image);
}

// A rectangle in grid coordinates, both corners inclusive.
struct Rect {
  int top, left, bottom, right;
};

// The part of the rectangle that lies inside the grid; false when none of it does.
bool ClipToGrid(int top, int left, int bottom, int right, Rect& out) {
  out = {std::max(top, 1), std::max(left, 1), std::min(bottom, kScreenRows), std::min(right, kScreenCols)};
  return out.top <= out.bottom && out.left <= out.right;
}

// Copies columns left..right of row `from` onto row `to`; both rows lie in the grid.
void CopyRowPart(int to, int from, int left, int right) {
  for (int c = left; c <= right; ++c) *CellAt(to, c) = *CellAt(from, c);
}

void BlankRowPart(int row, int left, int right) {
  for (int c = left; c <= right; ++c) CellAt(row, c)->ch = 0x20;
}

// Calls visit(cell or null when outside the grid, byte offset in the buffer) for every cell
// of the rectangle in buffer order, as far as a buffer of `size` bytes reaches.
template <typename Visit>
void ForEachWindowCell(int top, int left, int bottom, int right, std::size_t size, Visit visit) {
  const long long width = static_cast<long long>(right) - left + 1;
  const long long height = static_cast<long long>(bottom) - top + 1;
  if (width <= 0 || height <= 0) return;
  const long long cells = static_cast<long long>(size / 2);
  for (long long i = 0; i < cells && i / width < height; ++i) {
    const long long r = top + i / width;
    const long long c = left + i % width;
    const bool inside = r >= 1 && r <= kScreenRows && c >= 1 && c <= kScreenCols;
    visit(inside ? CellAt(static_cast<int>(r), static_cast<int>(c)) : nullptr, static_cast<std::size_t>(i * 2));
  }
}

}  // namespace

void UseConsole(const platform::Console& console) {
  ScreenState& s = State();
  s.console = console;
  s.image = platform::ScreenImage{};
  s.current_color = 7;
}

platform::ScreenImage& Screen() { return State().image; }

platform::DisplayKind Display() { return State().console.kind; }

void PutText(std::string_view text, int row, int column, int attribute) {
  const std::uint8_t attr = static_cast<std::uint8_t>(attribute & 0xFF);
  // A text that runs past column 80 goes on at the start of the next row.
  long index = (static_cast<long>(row) - 1) * kScreenCols + (static_cast<long>(column) - 1);
  auto& cells = State().image.cells;
  for (char ch : text) {
    if (index >= 0 && index < static_cast<long>(cells.size())) {
      Cell& cell = cells[static_cast<std::size_t>(index)];
      cell.ch = static_cast<std::uint8_t>(ch);
      if (attr != 0xFF) cell.attr = attr;
    }
    ++index;
  }
}

std::array<std::uint8_t, kWindowBufferBytes>& WindowBuffer() {
  static std::array<std::uint8_t, kWindowBufferBytes> buffer{};
  return buffer;
}

void SaveWindow(int top, int left, int bottom, int right, std::span<std::uint8_t> buffer, int) {
  ForEachWindowCell(top, left, bottom, right, buffer.size(), [&](const Cell* cell, std::size_t at) {
    buffer[at] = cell ? cell->ch : 0x20;
    buffer[at + 1] = cell ? cell->attr : 0x07;
  });
}

void RestoreWindow(int top, int left, int bottom, int right, std::span<const std::uint8_t> buffer, int) {
  ForEachWindowCell(top, left, bottom, right, buffer.size(), [&](Cell* cell, std::size_t at) {
    if (cell) *cell = Cell{buffer[at], buffer[at + 1]};
  });
}

// A rectangle that reaches past the grid is scrolled as the part of it inside the grid.
void ScrollUp(int top, int left, int bottom, int right, int lines, int) {
  Rect r;
  if (lines <= 0 || !ClipToGrid(top, left, bottom, right, r)) return;
  lines = std::min(lines, r.bottom - r.top + 1);
  for (int row = r.top; row <= r.bottom - lines; ++row) CopyRowPart(row, row + lines, r.left, r.right);
  for (int row = r.bottom - lines + 1; row <= r.bottom; ++row) BlankRowPart(row, r.left, r.right);
}

void ScrollDown(int top, int left, int bottom, int right, int lines, int) {
  Rect r;
  if (lines <= 0 || !ClipToGrid(top, left, bottom, right, r)) return;
  lines = std::min(lines, r.bottom - r.top + 1);
  for (int row = r.bottom; row >= r.top + lines; --row) CopyRowPart(row, row - lines, r.left, r.right);
  for (int row = r.top; row < r.top + lines; ++row) BlankRowPart(row, r.left, r.right);
}

void ClearScreen() {
  ScreenState& s = State();
  for (Cell& cell : s.image.cells) cell = Cell{0x20, s.current_color};
  s.image.cursor_row = 1;
  s.image.cursor_col = 1;
}

void SetColor(int foreground, int background) {
  State().current_color = static_cast<std::uint8_t>(MakeAttribute(foreground, background));
}

void ShowCursor() { State().image.cursor_start &= static_cast<std::uint8_t>(~platform::kCursorHidden); }

void HideCursor() { State().image.cursor_start |= platform::kCursorHidden; }

KeyCode WaitKey() {
  ScreenState& s = State();
  // The back end drops only what was typed before this picture was sent: a key pressed
  // the moment the picture appears answers it and is kept.
  Present();
  s.console.flush_keys(s.console.self);
  return s.console.read_key(s.console.self);
}

KeyCode ReadKey() {
  ScreenState& s = State();
  Present();
  return s.console.read_key(s.console.self);
}

void WaitTicks(int n) {
  ScreenState& s = State();
  Present();
  long count = n < 0 ? -static_cast<long>(n) : n;
  for (long i = 0; i < count; ++i) {
    std::uint32_t seen = s.console.tick_count(s.console.self);
    s.console.wait_tick_change(s.console.self, seen);
  }
}

std::string TrimText(std::string_view text) {
  auto blank = [](char ch) { return ch == ' ' || ch == '\0'; };
  std::size_t first = 0, last = text.size();
  while (first < last && blank(text[first])) ++first;
  while (last > first && blank(text[last - 1])) --last;
  return std::string(text.substr(first, last - first));
}

void EndProgram(int status, const char* message) {
  ScreenState& s = State();
  Present();
  // The line carries names from the files (a folder from BRIMVALE.CFG): never control bytes.
  const std::string line = message ? common::VisibleText(message) : std::string();
  if (s.console.end_program) s.console.end_program(s.console.self, status, message ? line.c_str() : nullptr);
  std::exit(status);
}

}  // namespace services

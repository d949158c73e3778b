#include "services/text_screen.h"

#include <algorithm>

namespace services {
namespace {

using platform::Cell;
using platform::kScreenCols;
using platform::kScreenRows;

// Index of cell (row, column) in the grid, or -1 when it lies outside.
int CellIndex(int row, int column) {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenCols) return -1;
  return (row - 1) * kScreenCols + (column - 1);
}

Cell* CellAt(TextScreen& s, int row, int column) {
  int i = CellIndex(row, column);
  return i < 0 ? nullptr : &s.image.cells[static_cast<std::size_t>(i)];
}

const Cell* CellAt(const TextScreen& s, int row, int column) {
  int i = CellIndex(row, column);
  return i < 0 ? nullptr : &s.image.cells[static_cast<std::size_t>(i)];
}

void Present(TextScreen& s) {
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
void CopyRowPart(TextScreen& s, int to, int from, int left, int right) {
  for (int c = left; c <= right; ++c) *CellAt(s, to, c) = *CellAt(s, from, c);
}

void BlankRowPart(TextScreen& s, int row, int left, int right) {
  for (int c = left; c <= right; ++c) CellAt(s, row, c)->ch = 0x20;
}

// Calls visit(cell or null when outside the grid, byte offset in the buffer) for every cell
// of the rectangle in buffer order, as far as a buffer of `size` bytes reaches.
template <typename Screen, typename Visit>
void ForEachWindowCell(Screen& s, int top, int left, int bottom, int right, std::size_t size, Visit visit) {
  const long long width = static_cast<long long>(right) - left + 1;
  const long long height = static_cast<long long>(bottom) - top + 1;
  if (width <= 0 || height <= 0) return;
  const long long cells = static_cast<long long>(size / 2);
  for (long long i = 0; i < cells && i / width < height; ++i) {
    const long long r = top + i / width;
    const long long c = left + i % width;
    const bool inside = r >= 1 && r <= kScreenRows && c >= 1 && c <= kScreenCols;
    visit(inside ? CellAt(s, static_cast<int>(r), static_cast<int>(c)) : nullptr, static_cast<std::size_t>(i * 2));
  }
}

}  // namespace

void PutText(TextScreen& screen, std::string_view text, int row, int column, int attribute) {
  const std::uint8_t attr = static_cast<std::uint8_t>(attribute & 0xFF);
  // A text that runs past column 80 goes on at the start of the next row.
  long index = (static_cast<long>(row) - 1) * kScreenCols + (static_cast<long>(column) - 1);
  auto& cells = screen.image.cells;
  for (char ch : text) {
    if (index >= 0 && index < static_cast<long>(cells.size())) {
      Cell& cell = cells[static_cast<std::size_t>(index)];
      cell.ch = static_cast<std::uint8_t>(ch);
      if (attr != 0xFF) cell.attr = attr;
    }
    ++index;
  }
}

void SaveWindow(const TextScreen& screen, int top, int left, int bottom, int right, std::span<std::uint8_t> buffer,
                int) {
  ForEachWindowCell(screen, top, left, bottom, right, buffer.size(), [&](const Cell* cell, std::size_t at) {
    buffer[at] = cell ? cell->ch : 0x20;
    buffer[at + 1] = cell ? cell->attr : 0x07;
  });
}

void RestoreWindow(TextScreen& screen, int top, int left, int bottom, int right,
                   std::span<const std::uint8_t> buffer, int) {
  ForEachWindowCell(screen, top, left, bottom, right, buffer.size(), [&](Cell* cell, std::size_t at) {
    if (cell) *cell = Cell{buffer[at], buffer[at + 1]};
  });
}

// A rectangle that reaches past the grid is scrolled as the part of it inside the grid.
void ScrollUp(TextScreen& s, int top, int left, int bottom, int right, int lines, int) {
  Rect r;
  if (lines <= 0 || !ClipToGrid(top, left, bottom, right, r)) return;
  lines = std::min(lines, r.bottom - r.top + 1);
  for (int row = r.top; row <= r.bottom - lines; ++row) CopyRowPart(s, row, row + lines, r.left, r.right);
  for (int row = r.bottom - lines + 1; row <= r.bottom; ++row) BlankRowPart(s, row, r.left, r.right);
}

void ScrollDown(TextScreen& s, int top, int left, int bottom, int right, int lines, int) {
  Rect r;
  if (lines <= 0 || !ClipToGrid(top, left, bottom, right, r)) return;
  lines = std::min(lines, r.bottom - r.top + 1);
  for (int row = r.bottom; row >= r.top + lines; --row) CopyRowPart(s, row, row - lines, r.left, r.right);
  for (int row = r.top; row < r.top + lines; ++row) BlankRowPart(s, row, r.left, r.right);
}

void ClearScreen(TextScreen& s) {
  for (Cell& cell : s.image.cells) cell = Cell{0x20, s.current_color};
  s.image.cursor_row = 1;
  s.image.cursor_col = 1;
}

void SetColor(TextScreen& s, int foreground, int background) {
  s.current_color = static_cast<std::uint8_t>(MakeAttribute(foreground, background));
}

void ShowCursor(TextScreen& s) { s.image.cursor_start &= static_cast<std::uint8_t>(~platform::kCursorHidden); }

void HideCursor(TextScreen& s) { s.image.cursor_start |= platform::kCursorHidden; }

namespace {

MaybeStop NextKey(TextScreen& s, KeyCode& key) {
  if (s.console.read_key(s.console.self, key)) return {};
  return Stop{.status = 0, .message = {}, .input_closed = true};
}

}  // namespace

MaybeStop WaitKey(TextScreen& s, KeyCode& key) {
  // The back end drops only what was typed before this picture was sent: a key pressed
  // the moment the picture appears answers it and is kept.
  Present(s);
  s.console.flush_keys(s.console.self);
  return NextKey(s, key);
}

MaybeStop ReadKey(TextScreen& s, KeyCode& key) {
  Present(s);
  return NextKey(s, key);
}

void WaitTicks(TextScreen& s, int n) {
  Present(s);
  long count = n < 0 ? -static_cast<long>(n) : n;
  for (long i = 0; i < count; ++i) {
    std::uint32_t seen = s.console.tick_count(s.console.self);
    s.console.wait_tick_change(s.console.self, seen);
  }
}

void GiveBack(TextScreen& s) {
  Present(s);
  if (s.console.give_back) s.console.give_back(s.console.self);
}

std::string TrimText(std::string_view text) {
  auto blank = [](char ch) { return ch == ' ' || ch == '\0'; };
  std::size_t first = 0, last = text.size();
  while (first < last && blank(text[first])) ++first;
  while (last > first && blank(text[last - 1])) --last;
  return std::string(text.substr(first, last - first));
}

}  // namespace services

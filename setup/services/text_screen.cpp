#include "services/text_screen.h"

#include <algorithm>
#include <cstdlib>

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

// Copies row `from` onto row `to` within columns left..right; blanks when from is 0.
void CopyRowPart(int to, int from, int left, int right) {
  for (int c = left; c <= right; ++c) {
    Cell* dst = CellAt(to, c);
    if (!dst) continue;
    const Cell* src = CellAt(from, c);
    if (src) *dst = *src;
  }
}

void BlankRowPart(int row, int left, int right) {
  for (int c = left; c <= right; ++c)
    if (Cell* cell = CellAt(row, c)) cell->ch = 0x20;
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

int MakeAttribute(int foreground, int background) {
  return ((foreground & 16) * 8) + (foreground & 15) + ((background & 7) * 16);
}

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
  std::size_t at = 0;
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c, at += 2) {
      if (at + 1 >= buffer.size()) return;
      const Cell* cell = CellAt(r, c);
      buffer[at] = cell ? cell->ch : 0x20;
      buffer[at + 1] = cell ? cell->attr : 0x07;
    }
}

void RestoreWindow(int top, int left, int bottom, int right, std::span<const std::uint8_t> buffer, int) {
  std::size_t at = 0;
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c, at += 2) {
      if (at + 1 >= buffer.size()) return;
      if (Cell* cell = CellAt(r, c)) *cell = Cell{buffer[at], buffer[at + 1]};
    }
}

void ScrollUp(int top, int left, int bottom, int right, int lines, int) {
  if (lines <= 0) return;
  for (int r = top; r <= bottom - lines; ++r) CopyRowPart(r, r + lines, left, right);
  for (int r = std::max(top, bottom - lines + 1); r <= bottom; ++r) BlankRowPart(r, left, right);
}

void ScrollDown(int top, int left, int bottom, int right, int lines, int) {
  if (lines <= 0) return;
  for (int r = bottom; r >= top + lines; --r) CopyRowPart(r, r - lines, left, right);
  for (int r = top; r <= std::min(bottom, top + lines - 1); ++r) BlankRowPart(r, left, right);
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
  if (s.console.end_program) s.console.end_program(s.console.self, status, message);
  std::exit(status);
}

}  // namespace services

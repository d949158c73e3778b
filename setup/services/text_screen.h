// Text screen services: the program's screen memory (80x25 cells of character and
// attribute), the cursor, the keyboard and the clock.
//
// Rows and columns count from 1. Cell (r, c) is cell (r - 1) * 80 + (c - 1) of the grid.
// Nothing here draws outside the grid: cells that would fall outside it are dropped.
// The grid is shown by the installed Console at every wait (WaitKey, ReadKey, WaitTicks).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/console/console.h"
#include "platform/console/keys.h"

namespace services {

using platform::KeyCode;

// Key codes by name: services::key::kEnter and so on.
namespace key = platform::key;

// Makes `console` the back end of every following screen, key and clock operation, and
// starts a fresh screen: all cells blank in light grey on black, cursor at 1,1 with the
// underline shape, current colour 7. Tests call it once per case.
void UseConsole(const platform::Console& console);

// The screen memory itself (read by tests and by the field editor).
platform::ScreenImage& Screen();
platform::DisplayKind Display();

// Bits 0-3 foreground, 4-6 background; foreground 16 and up set bit 7 (blink).
constexpr int MakeAttribute(int foreground, int background) {
  return ((foreground & 16) * 8) + (foreground & 15) + ((background & 7) * 16);
}

// Attribute 255 (low byte) writes only the characters and keeps each cell's colour.
void PutText(std::string_view text, int row, int column, int attribute);

// The program's one window buffer: room for two full screens of 2-byte cells.
inline constexpr std::size_t kWindowBufferBytes = 2 * platform::kScreenRows * platform::kScreenCols * 2;
std::array<std::uint8_t, kWindowBufferBytes>& WindowBuffer();

// Buffer layout: the rectangle's cells row after row, character byte then attribute byte.
void SaveWindow(int top, int left, int bottom, int right, std::span<std::uint8_t> buffer, int page);
void RestoreWindow(int top, int left, int bottom, int right, std::span<const std::uint8_t> buffer, int page);

// Moves the rectangle's content by `lines` rows; the freed rows get blank characters and
// keep their attributes.
void ScrollUp(int top, int left, int bottom, int right, int lines, int page);
void ScrollDown(int top, int left, int bottom, int right, int lines, int page);

void ClearScreen();
void SetColor(int foreground, int background);

void ShowCursor();
void HideCursor();

// Throws away keys typed ahead, then waits for the next key.
KeyCode WaitKey();
// Waits for the next key; keys typed ahead are returned in order (the field editor's read).
KeyCode ReadKey();
// Waits |n| changes of the 18.2 Hz tick count.
void WaitTicks(int n);

// Without leading and trailing blanks and NUL bytes.
std::string TrimText(std::string_view text);

// Ends the program through the back end: the terminal is given back with the last
// picture visible; `message`, when not null, goes to standard error as one line, its
// control bytes shown as \xHH (common/visible_text.h).
[[noreturn]] void EndProgram(int status, const char* message);

}  // namespace services

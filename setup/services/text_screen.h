// Text screen services: the program's screen memory (80x25 cells of character and
// attribute), the cursor, the keyboard and the clock.
//
// Rows and columns count from 1. Cell (r, c) is cell (r - 1) * 80 + (c - 1) of the grid.
// Nothing here draws outside the grid: cells that would fall outside it are dropped.
// The grid is shown by the screen's Console at every wait (WaitKey, ReadKey, WaitTicks).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/console/console.h"
#include "platform/console/keys.h"
#include "services/stop.h"

namespace services {

using platform::KeyCode;

// Key codes by name: services::key::kEnter and so on.
namespace key = platform::key;

// The program's one window buffer: room for two full screens of 2-byte cells.
inline constexpr std::size_t kWindowBufferBytes = 2 * platform::kScreenRows * platform::kScreenCols * 2;
using WindowBuffer = std::array<std::uint8_t, kWindowBufferBytes>;

// The one screen of a run and the back end that shows it. A new one is a blank grid in
// light grey on black, the cursor at 1,1 with the underline shape, current colour 7.
struct TextScreen {
  platform::Console console;
  platform::ScreenImage image;
  std::uint8_t current_color = 7;
  WindowBuffer window_buffer{};  // shared by the pop-up windows, which never nest
};

// Bits 0-3 foreground, 4-6 background; foreground 16 and up set bit 7 (blink).
constexpr int MakeAttribute(int foreground, int background) {
  return ((foreground & 16) * 8) + (foreground & 15) + ((background & 7) * 16);
}

inline platform::DisplayKind Display(const TextScreen& screen) { return screen.console.kind; }

// Attribute 255 (low byte) writes only the characters and keeps each cell's colour.
void PutText(TextScreen& screen, std::string_view text, int row, int column, int attribute);

// Buffer layout: the rectangle's cells row after row, character byte then attribute byte.
void SaveWindow(const TextScreen& screen, int top, int left, int bottom, int right, std::span<std::uint8_t> buffer,
                int page);
void RestoreWindow(TextScreen& screen, int top, int left, int bottom, int right,
                   std::span<const std::uint8_t> buffer, int page);

// Moves the rectangle's content by `lines` rows; the freed rows get blank characters and
// keep their attributes.
void ScrollUp(TextScreen& screen, int top, int left, int bottom, int right, int lines, int page);
void ScrollDown(TextScreen& screen, int top, int left, int bottom, int right, int lines, int page);

void ClearScreen(TextScreen& screen);
void SetColor(TextScreen& screen, int foreground, int background);

void ShowCursor(TextScreen& screen);
void HideCursor(TextScreen& screen);

// Throws away keys typed ahead, then waits for the next key. A Stop when no key can come.
MaybeStop WaitKey(TextScreen& screen, KeyCode& key);
// Waits for the next key; keys typed ahead are returned in order (the field editor's read).
MaybeStop ReadKey(TextScreen& screen, KeyCode& key);
// Waits |n| changes of the 18.2 Hz tick count.
void WaitTicks(TextScreen& screen, int n);

// Shows the last picture and gives the display back: the end of the run (main).
void GiveBack(TextScreen& screen);

// Without leading and trailing blanks and NUL bytes.
std::string TrimText(std::string_view text);

}  // namespace services

// The seam between the program's screen memory and whatever shows it.
//
// The program draws only into a ScreenImage: 25 rows of 80 cells, each a code page 437
// character byte and a colour attribute byte, plus the cursor. A Console is one back end
// that shows that image and supplies keys and clock ticks: the real terminal for sysops,
// an in-memory one with scripted keys and a fake clock for tests. Every wait (for a key or
// for ticks) is where the image is handed to the back end.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace platform {

// A key: 1 to 255 for a key that gives a character (code page 437), the negative PC scan
// code for one that does not. platform/keys.h names them.
using KeyCode = std::int16_t;

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;

struct Cell {
  std::uint8_t ch = 0x20;
  std::uint8_t attr = 0x07;
};

// Cursor shape bit that hides the cursor, in the start scan line.
inline constexpr std::uint8_t kCursorHidden = 0x20;

struct ScreenImage {
  std::array<Cell, kScreenRows * kScreenCols> cells{};  // row-major, row 1 first
  int cursor_row = 1;                                   // 1-based
  int cursor_col = 1;
  std::uint8_t cursor_start = 6;  // scan lines of an 8-line character cell: 6..7 is an underline
  std::uint8_t cursor_end = 7;
};

// Display kind as the field editor needs it: the height of a character cell in scan lines.
enum class DisplayKind { kColor8, kMono14 };

// One back end, as plain function pointers over its own state (self).
struct Console {
  void* self = nullptr;
  DisplayKind kind = DisplayKind::kColor8;
  // Shows the image (only what changed since the last call, where that matters).
  void (*present)(void* self, const ScreenImage& image) = nullptr;
  // Throws away the keys typed ahead: those that had come in by the time the last picture
  // was shown. A key typed after that answers the picture and is kept.
  void (*flush_keys)(void* self) = nullptr;
  // Waits for the next key; false when none can come any more (a test's script is used
  // up), which ends the run.
  bool (*read_key)(void* self, KeyCode& key) = nullptr;
  // The clock: a count that advances 18.2 times per second.
  std::uint32_t (*tick_count)(void* self) = nullptr;
  // Waits until tick_count has changed from `seen`.
  void (*wait_tick_change)(void* self, std::uint32_t seen) = nullptr;
  // Gives the display back at the end of the run (terminal to its normal mode, the last
  // picture left visible). The program's main calls it once, then ends the program.
  void (*give_back)(void* self) = nullptr;
};

}  // namespace platform

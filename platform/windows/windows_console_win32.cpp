#include "platform/windows/windows_console.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/console/cp437.h"
#include "platform/console/back_end.h"
#include "platform/console/keys.h"
#include "platform/windows/windows_keys.h"

namespace platform {

// windows_keys.h spells the header's values out for other systems.
static_assert(win::kRightAltPressed == RIGHT_ALT_PRESSED && win::kLeftAltPressed == LEFT_ALT_PRESSED &&
              win::kRightCtrlPressed == RIGHT_CTRL_PRESSED && win::kLeftCtrlPressed == LEFT_CTRL_PRESSED &&
              win::kShiftPressed == SHIFT_PRESSED && win::kEnhancedKey == ENHANCED_KEY);
static_assert(win::kVkBack == VK_BACK && win::kVkTab == VK_TAB && win::kVkReturn == VK_RETURN &&
              win::kVkShift == VK_SHIFT && win::kVkControl == VK_CONTROL && win::kVkMenu == VK_MENU &&
              win::kVkPause == VK_PAUSE && win::kVkCapital == VK_CAPITAL && win::kVkEscape == VK_ESCAPE &&
              win::kVkSpace == VK_SPACE && win::kVkPrior == VK_PRIOR && win::kVkNext == VK_NEXT &&
              win::kVkEnd == VK_END && win::kVkHome == VK_HOME && win::kVkLeft == VK_LEFT && win::kVkUp == VK_UP &&
              win::kVkRight == VK_RIGHT && win::kVkDown == VK_DOWN && win::kVkInsert == VK_INSERT &&
              win::kVkDelete == VK_DELETE && win::kVkLwin == VK_LWIN && win::kVkRwin == VK_RWIN &&
              win::kVkApps == VK_APPS && win::kVkNumpad0 == VK_NUMPAD0 && win::kVkNumpad9 == VK_NUMPAD9 &&
              win::kVkF1 == VK_F1 && win::kVkF12 == VK_F12 && win::kVkNumlock == VK_NUMLOCK &&
              win::kVkScroll == VK_SCROLL && win::kVkLshift == VK_LSHIFT && win::kVkRmenu == VK_RMENU);

namespace {

// What Windows' own handler ends a program with on Ctrl+C and Ctrl+Break.
constexpr UINT kControlCExit = 0xC000013A;

constexpr int kNoStop = -1;

struct WindowsConsole {
  HANDLE in = INVALID_HANDLE_VALUE;
  HANDLE out = INVALID_HANDLE_VALUE;     // the console's own screen buffer
  HANDLE screen = INVALID_HANDLE_VALUE;  // ours, 80x25
  DWORD saved_in_mode = 0;
  CONSOLE_SCREEN_BUFFER_INFO saved_info{};
  std::wstring saved_title;
  bool restored = true;
  BackEndCore core;   // the last picture handed over and the keys
  ScreenImage shown;  // what the screen buffer holds
  bool shown_known = false;
  CONSOLE_CURSOR_INFO cursor_shown{};
  HANDLE wake = nullptr;  // set by the control handler
  ULONGLONG start_ms = 0;
};

// At namespace scope because the control handler (its own thread), the exit handler
// (atexit) and the crash filter must reach the console to give it back however the program
// ends.
WindowsConsole g_console;
volatile LONG g_stop = kNoStop;  // the control event that asks the program to end

WindowsConsole& Self(void* p) { return *static_cast<WindowsConsole*>(p); }

std::size_t IndexOf(int row, int col) { return static_cast<std::size_t>(row * kScreenCols + col); }

CHAR_INFO CellInfo(const Cell& cell) {
  CHAR_INFO info{};
  info.Char.UnicodeChar = static_cast<WCHAR>(Cp437ToUnicode(cell.ch));
  // The console's attribute byte is the PC's: bits 0-3 foreground, 4-6 background; bit 7
  // (blink on the PC) is BACKGROUND_INTENSITY here, a bright background.
  info.Attributes = cell.attr;
  return info;
}

// The cursor's shape from its scan lines in an 8-line character cell: the part of the cell
// it covers, in percent; hidden by the hide bit or by lines that show nothing (a start line
// below the end line or below the cell, as on the VGA).
CONSOLE_CURSOR_INFO CursorInfoOf(const ScreenImage& image) {
  CONSOLE_CURSOR_INFO info{25, TRUE};
  int start = image.cursor_start & 0x1F;
  int end = std::min(image.cursor_end & 0x1F, 7);
  if ((image.cursor_start & kCursorHidden) != 0 || start > end || start > 7) {
    info.bVisible = FALSE;
    return info;
  }
  info.dwSize = static_cast<DWORD>(std::clamp((end - start + 1) * 100 / 8, 1, 100));
  return info;
}

// Writes rows first..last (0-based) of `image` into `buffer` at rows top.. of it, columns
// 0 to width - 1.
void WriteRows(HANDLE buffer, const ScreenImage& image, int first, int last, int top, int width) {
  std::vector<CHAR_INFO> cells(static_cast<std::size_t>((last - first + 1) * kScreenCols));
  for (int row = first; row <= last; ++row)
    for (int col = 0; col < kScreenCols; ++col)
      cells[IndexOf(row - first, col)] = CellInfo(image.cells[IndexOf(row, col)]);
  COORD size{static_cast<SHORT>(kScreenCols), static_cast<SHORT>(last - first + 1)};
  SMALL_RECT region{0, static_cast<SHORT>(top), static_cast<SHORT>(width - 1), static_cast<SHORT>(top + last - first)};
  WriteConsoleOutputW(buffer, cells.data(), size, COORD{0, 0}, &region);
}

bool RowDiffers(const ScreenImage& a, const ScreenImage& b, int row) {
  for (int col = 0; col < kScreenCols; ++col) {
    const Cell& x = a.cells[IndexOf(row, col)];
    const Cell& y = b.cells[IndexOf(row, col)];
    if (x.ch != y.ch || x.attr != y.attr) return true;
  }
  return false;
}

// Only the rows that changed, each run of them in one call; then the cursor.
void Draw(WindowsConsole& t) {
  if (!t.core.have_image) return;
  for (int row = 0; row < kScreenRows;) {
    if (t.shown_known && !RowDiffers(t.shown, t.core.image, row)) {
      ++row;
      continue;
    }
    int last = row;
    while (last + 1 < kScreenRows && (!t.shown_known || RowDiffers(t.shown, t.core.image, last + 1))) ++last;
    WriteRows(t.screen, t.core.image, row, last, row, kScreenCols);
    row = last + 1;
  }
  CONSOLE_CURSOR_INFO cursor = CursorInfoOf(t.core.image);
  if (!t.shown_known || cursor.bVisible != t.cursor_shown.bVisible || cursor.dwSize != t.cursor_shown.dwSize)
    SetConsoleCursorInfo(t.screen, &cursor);
  if (!t.shown_known || t.core.image.cursor_row != t.shown.cursor_row || t.core.image.cursor_col != t.shown.cursor_col) {
    int row = std::clamp(t.core.image.cursor_row, 1, kScreenRows);
    int col = std::clamp(t.core.image.cursor_col, 1, kScreenCols);
    SetConsoleCursorPosition(t.screen, COORD{static_cast<SHORT>(col - 1), static_cast<SHORT>(row - 1)});
  }
  t.cursor_shown = cursor;
  t.shown = t.core.image;
  t.shown_known = true;
}

// The last row (1-based) holding a character or a coloured background, 0 when none does.
int LastVisibleRow(const WindowsConsole& t) {
  if (!t.core.have_image) return 0;
  for (int row = kScreenRows; row >= 1; --row)
    for (int col = 0; col < kScreenCols; ++col) {
      const Cell& cell = t.core.image.cells[IndexOf(row - 1, col)];
      bool blank = cell.ch == 0x00 || cell.ch == 0x20 || cell.ch == 0xFF;
      if (!blank || (cell.attr & 0x70) != 0) return row;
    }
  return 0;
}

// The last picture goes below what the console's own buffer holds, as a program's output
// would, with the cursor on the line after it.
void LeavePicture(WindowsConsole& t) {
  int lines = LastVisibleRow(t);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (lines == 0 || !GetConsoleScreenBufferInfo(t.out, &info)) return;
  lines = std::min<int>(lines, info.dwSize.Y);
  std::wstring breaks = info.dwCursorPosition.X != 0 ? L"\r\n" : L"";
  for (int i = 0; i < lines; ++i) breaks += L"\r\n";
  DWORD written = 0;
  WriteConsoleW(t.out, breaks.data(), static_cast<DWORD>(breaks.size()), &written, nullptr);
  if (!GetConsoleScreenBufferInfo(t.out, &info)) return;
  int top = std::max(0, info.dwCursorPosition.Y - lines);
  WriteRows(t.out, t.core.image, 0, lines - 1, top, std::min<int>(kScreenCols, info.dwSize.X));
  // The window as it was in size, moved down as far as needed to show the prompt.
  SMALL_RECT window = t.saved_info.srWindow;
  SHORT height = static_cast<SHORT>(window.Bottom - window.Top);
  if (info.dwCursorPosition.Y > window.Bottom) {
    window.Bottom = info.dwCursorPosition.Y;
    window.Top = static_cast<SHORT>(window.Bottom - height);
  }
  SetConsoleWindowInfo(t.out, TRUE, &window);
}

void Restore(WindowsConsole& t) {
  if (t.restored) return;
  t.restored = true;
  SetConsoleActiveScreenBuffer(t.out);
  LeavePicture(t);
  SetConsoleMode(t.in, t.saved_in_mode);
  FlushConsoleInputBuffer(t.in);
  SetConsoleTitleW(t.saved_title.c_str());
  CloseHandle(t.screen);
  t.screen = INVALID_HANDLE_VALUE;
}

void RestoreAtExit() { Restore(g_console); }

LONG WINAPI OnCrash(EXCEPTION_POINTERS*) {
  Restore(g_console);
  return EXCEPTION_CONTINUE_SEARCH;
}

// Runs on a thread of its own. Closing the window ends the process when this returns, so
// it waits for the program to give the console back first.
BOOL WINAPI OnControl(DWORD event) {
  InterlockedCompareExchange(&g_stop, static_cast<LONG>(event), kNoStop);
  if (g_console.wake) SetEvent(g_console.wake);
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) Sleep(4000);
  return TRUE;
}

void CheckStop(WindowsConsole& t) {
  if (g_stop == kNoStop) return;
  Restore(t);
  ExitProcess(kControlCExit);
}

// Moves the key events that have come in to the queue; waits up to wait_ms (INFINITE:
// until something comes) when none have.
void Pump(WindowsConsole& t, int wait_ms) {
  CheckStop(t);
  DWORD pending = 0;
  if (wait_ms != 0 && GetNumberOfConsoleInputEvents(t.in, &pending) && pending == 0) {
    HANDLE waits[2] = {t.in, t.wake};
    WaitForMultipleObjects(2, waits, FALSE, wait_ms == kWaitForever ? INFINITE : static_cast<DWORD>(wait_ms));
  }
  while (GetNumberOfConsoleInputEvents(t.in, &pending) && pending > 0) {
    INPUT_RECORD records[64];
    DWORD got = 0;
    if (!ReadConsoleInputW(t.in, records, std::min<DWORD>(pending, 64), &got) || got == 0) break;
    for (DWORD i = 0; i < got; ++i) {
      if (records[i].EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& k = records[i].Event.KeyEvent;
      ConsoleKeyEvent event{k.bKeyDown != FALSE, k.wVirtualKeyCode, k.wVirtualScanCode,
                            static_cast<std::uint16_t>(k.uChar.UnicodeChar), k.dwControlKeyState};
      if (std::optional<KeyCode> key = KeyFromEvent(event))
        for (WORD n = 0; n < std::max<WORD>(k.wRepeatCount, 1); ++n) t.core.keys.Push(*key);
    }
  }
  CheckStop(t);
}

std::int64_t ElapsedMicros(const WindowsConsole& t) {
  return static_cast<std::int64_t>(GetTickCount64() - t.start_ms) * 1000;
}

// The console window shows the picture whatever its size: the clock always runs.
bool ClockStopped(const WindowsConsole&) { return false; }

void Present(void* p, const ScreenImage& image) { PresentPicture(Self(p), image); }

void FlushKeys(void* p) { Self(p).core.keys.DropTypeAhead(); }

bool ReadKey(void* p, KeyCode& key) {
  key = NextKey(Self(p));
  return true;
}

std::uint32_t TickCount(void* p) { return TickCountOf(Self(p)); }

void WaitTickChange(void* p, std::uint32_t seen) { WaitForTickChange(Self(p), seen); }

void GiveBack(void* p) { Restore(Self(p)); }

// An 80x25 buffer with an 80x25 window. The window cannot be larger than the buffer nor
// than the screen allows: it shrinks first, and a screen too small for 80x25 keeps a
// smaller window that scrolls over the picture.
void SizeScreen(HANDLE screen) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(screen, &info)) {
    SMALL_RECT smaller{0, 0, static_cast<SHORT>(std::min<int>(info.srWindow.Right - info.srWindow.Left, kScreenCols - 1)),
                       static_cast<SHORT>(std::min<int>(info.srWindow.Bottom - info.srWindow.Top, kScreenRows - 1))};
    SetConsoleWindowInfo(screen, TRUE, &smaller);
  }
  SetConsoleScreenBufferSize(screen, COORD{static_cast<SHORT>(kScreenCols), static_cast<SHORT>(kScreenRows)});
  SMALL_RECT window{0, 0, static_cast<SHORT>(kScreenCols - 1), static_cast<SHORT>(kScreenRows - 1)};
  SetConsoleWindowInfo(screen, TRUE, &window);
}

std::string LastErrorText(const char* what) {
  return std::string(what) + " (Windows error " + std::to_string(GetLastError()) + ")";
}

}  // namespace

bool OpenWindowsConsole(Console& out, std::string& error) {
  WindowsConsole& t = g_console;
  if (!t.restored) {
    error = "the console is already in use by this program";
    return false;
  }
  t.in = GetStdHandle(STD_INPUT_HANDLE);
  t.out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD out_mode = 0;
  if (!GetConsoleMode(t.in, &t.saved_in_mode) || !GetConsoleMode(t.out, &out_mode) ||
      !GetConsoleScreenBufferInfo(t.out, &t.saved_info)) {
    error = "standard input and output must be a console window";
    return false;
  }
  std::wstring title(1024, L'\0');
  title.resize(GetConsoleTitleW(title.data(), static_cast<DWORD>(title.size())));
  t.saved_title = title;
  if (!t.wake) t.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  t.screen = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (t.screen == INVALID_HANDLE_VALUE || !t.wake) {
    error = LastErrorText("cannot create a console screen buffer");
    return false;
  }
  SizeScreen(t.screen);
  // Processed input off (Ctrl+C is a key), no line editing or echo, no mouse selection.
  if (!SetConsoleMode(t.in, ENABLE_EXTENDED_FLAGS)) {
    error = LastErrorText("cannot set the console's input mode");
    CloseHandle(t.screen);
    return false;
  }
  FlushConsoleInputBuffer(t.in);
  SetConsoleActiveScreenBuffer(t.screen);
  t.restored = false;
  SetConsoleTitleW(L"BH_SETUP");
  SetConsoleCtrlHandler(OnControl, TRUE);
  std::atexit(RestoreAtExit);
  SetUnhandledExceptionFilter(OnCrash);
  t.start_ms = GetTickCount64();

  out = Console{};
  out.self = &t;
  out.kind = DisplayKind::kColor8;
  out.present = Present;
  out.flush_keys = FlushKeys;
  out.read_key = ReadKey;
  out.tick_count = TickCount;
  out.wait_tick_change = WaitTickChange;
  out.give_back = GiveBack;
  return true;
}

}  // namespace platform

// term_probe: draws a test picture through the terminal back end and echoes the keys it
// decodes, for the terminal-emulator tests.
//
// Picture: rows 1..16 hold foreground 0..15; columns 1..8 backgrounds 0..7, columns
// 11..18 the same with blink; each cell shows the hex digit of its foreground. Row 18:
// box-drawing glyphs. Row 19: the glyphs of bytes 0x00..0x1F, then 0x7F and 0x9B. The
// bottom-right cell shows 'Z'. Row 23 shows READY, row 24 "PID <n>". Row 21 shows
// "KEY <code> #<count>" for every key read.
// Keys: h hides the cursor, s shows it, i sets the tall (insert) shape, o the short one,
// m moves the cursor to row 10 column 40, t waits 3 ticks and shows "TICKS", w shows
// "WAITKEY", waits with WaitKey (type-ahead dropped) and shows "WAITED <code>", q ends the
// program with a message on standard error, c clears the screen and ends likewise, a aborts.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/terminal/terminal_console.h"
#include "common/standard_streams.h"
#include "services/text_screen.h"

namespace {

void DrawPicture(services::TextScreen& screen) {
  const char* hex = "0123456789ABCDEF";
  for (int fg = 0; fg < 16; ++fg)
    for (int bg = 0; bg < 8; ++bg) {
      // Straight into the cells: PutText cannot draw attribute 255 (15 on 7, blinking).
      auto attr = static_cast<std::uint8_t>(services::MakeAttribute(fg, bg));
      auto ch = static_cast<std::uint8_t>(hex[fg]);
      screen.image.cells[static_cast<std::size_t>(fg * 80 + bg)] = {ch, attr};
      screen.image.cells[static_cast<std::size_t>(fg * 80 + bg + 10)] = {ch, static_cast<std::uint8_t>(attr | 0x80)};
    }
  services::PutText(screen, "\xB3\xC4\xDA\xBF\xC0\xD9\xC9\xBB\xCD\xBA\xB0\xB1\xB2\xDB\xC5\xCE", 18, 1, 0x1F);
  std::string controls;
  for (int b = 0; b < 32; ++b) controls.push_back(static_cast<char>(b));
  controls += "\x7F\x9B";
  services::PutText(screen, controls, 19, 1, 0x0E);
  services::PutText(screen, "Z", 25, 80, 0x4F);
  services::PutText(screen, "READY", 23, 1, 0x0A);
  services::PutText(screen, "PID " + std::to_string(getpid()) + " ", 24, 1, 0x07);
}

// The end of the probe as bh_setup ends: the picture shown, the terminal given back, the line.
int Leave(services::TextScreen& screen, int status, const char* line) {
  services::GiveBack(screen);
  if (line) common::WriteErrorLine(line);
  return status;
}

}  // namespace

int main() {
  platform::Console console;
  std::string error;
  if (!platform::OpenTerminal(console, error)) {
    std::fprintf(stderr, "term_probe: %s\n", error.c_str());
    return 1;
  }
  services::TextScreen text_screen;
  text_screen.console = console;
  DrawPicture(text_screen);
  platform::ScreenImage& screen = text_screen.image;
  screen.cursor_row = 23;
  screen.cursor_col = 7;
  int count = 0;
  for (;;) {
    services::KeyCode key = 0;
    if (services::ReadKey(text_screen, key)) return Leave(text_screen, 1, nullptr);
    ++count;
    std::string line = "KEY " + std::to_string(key) + " #" + std::to_string(count);
    line.resize(30, ' ');
    services::PutText(text_screen, line, 21, 1, 0x07);
    switch (key) {
      case 'h': services::HideCursor(text_screen); break;
      case 's': services::ShowCursor(text_screen); break;
      case 'i': screen.cursor_start = static_cast<std::uint8_t>((screen.cursor_start & 0x20) | 3); screen.cursor_end = 7; break;
      case 'o': screen.cursor_start = static_cast<std::uint8_t>((screen.cursor_start & 0x20) | 6); screen.cursor_end = 7; break;
      case 'm': screen.cursor_row = 10; screen.cursor_col = 40; break;
      case 't':
        services::WaitTicks(text_screen, 3);
        services::PutText(text_screen, "TICKS", 22, 1, 0x07);
        break;
      case 'w': {
        services::PutText(text_screen, "WAITKEY", 22, 10, 0x07);
        services::KeyCode got = 0;
        if (services::WaitKey(text_screen, got)) return Leave(text_screen, 1, nullptr);
        services::PutText(text_screen, "WAITED " + std::to_string(got) + "   ", 22, 20, 0x07);
        break;
      }
      case 'q': return Leave(text_screen, 0, "term_probe: done");
      case 'c':
        services::ClearScreen(text_screen);
        return Leave(text_screen, 0, "term_probe: cleared");
      case 'a': std::abort();
      default: break;
    }
  }
}

// The real back end: the program's 80x25 picture on the terminal it was started from.
//
// The picture is drawn on the normal screen (no alternate screen), so that what the
// program showed last stays visible after it ends, with the shell prompt below it. The
// terminal is in raw mode while the program runs (Ctrl+C is key 3) and is given back on
// every way out: end_program, exit(), an abort, and SIGTERM, SIGHUP and SIGINT. A signal
// only sets a flag; the next wait for a key or a tick gives the terminal back and then
// ends the program by that same signal, so that no file operation is cut short. SIGTSTP
// likewise gives the terminal back and stops; on SIGCONT the terminal is taken again and the
// whole picture redrawn. A terminal of 24 rows shows rows 1 to 24 of the picture, or rows 2 to
// 25 while the cursor or something drawn is on row 25. Below 80x24 a message says how to leave
// (Ctrl+C) and the clock stands still; xterm-like terminals are asked once for 80x25 and given
// their size back at the end.
//
// Type-ahead: flush_keys drops the keys that had come in when the last picture was sent;
// a key typed once the picture is on the screen is kept (so a WaitKey never loses a key
// pressed in answer to what it shows).
#pragma once

#include <string>

#include "platform/console/console.h"

namespace platform {

// Takes over standard input and output, which must be a terminal that terminfo knows.
// On failure nothing has been drawn and `error` says why (one line, no program name).
// Only one terminal console exists per program.
bool OpenTerminal(Console& out, std::string& error);

}  // namespace platform

// The back end on Windows: the program's 80x25 picture in the console window it was started
// from, the counterpart of terminal_console.h (keep the two in step).
//
// The console is itself a grid of character cells with the PC's colour attributes, so the
// picture is written cell for cell (WriteConsoleOutputW, code page 437 through
// Cp437ToUnicode) into a screen buffer of its own, 80x25, with the window set to match;
// key events carry the PC's scan codes and are mapped by KeyFromEvent (windows_keys.h).
// Processed input is off: Ctrl+C is key 3. Attribute bit 7 shows as a bright background
// (the console has no blink).
//
// The console is given back on every way out (end_program, exit(), a crash, Ctrl+Break and
// closing the window): its own screen buffer with its contents, size, window, input mode and
// title, with the last picture written below its contents the way a program's output
// stays, and the prompt below that. Ctrl+Break (and Ctrl+C where the system still sends it,
// as wine does) only sets a flag; the next wait for a key or a tick gives the console back
// and ends the program, so that no file operation is cut short.
//
// Type-ahead: as on the terminal, flush_keys drops the keys that had come in when the last
// picture was shown and keeps those typed after it. The console's own input buffer is
// emptied when the program starts and ends, so that keys typed before it started do not
// reach it and keys typed to it do not reach the command prompt.
#pragma once

#include <string>

#include "platform/console/console.h"

namespace platform {

// Takes over the console window of standard input and output. On failure nothing has been
// drawn and `error` says why (one line, no program name). Only one per program.
bool OpenWindowsConsole(Console& out, std::string& error);

}  // namespace platform

// The last line of each program's --help: where its manual is. On Linux its manual page;
// the Windows zip has no man, so there the page is a text file in docs\ beside the program,
// with windows.html for what differs on Windows.
#pragma once

#ifdef _WIN32
#define BRIMVALE_MANUAL_LINE(name) "See docs\\" name ".txt and docs\\windows.html beside " name ".exe.\n"
#else
#define BRIMVALE_MANUAL_LINE(name) "See " name "(1).\n"
#endif

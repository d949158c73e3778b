// The back end bh_setup opens on POSIX systems: the terminal it was started from.
#include "platform/console.h"
#include "platform/terminal_console.h"

namespace platform {

bool OpenConsole(Console& out, std::string& error) { return OpenTerminal(out, error); }

}  // namespace platform

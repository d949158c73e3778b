// bh_setup: the setup editor of the door game Brimvale Hoard. Takes no arguments.
#include <cstdio>
#include <string>

#include "common/visible_text.h"
#include "config/setup_loop.h"
#include "platform/terminal_console.h"
#include "services/text_screen.h"

int main() {
  platform::Console console;
  std::string error;
  if (!platform::OpenTerminal(console, error)) {
    std::fprintf(stderr, "bh_setup: %s\n", common::VisibleText(error).c_str());
    return 1;
  }
  services::UseConsole(console);
  config::RunSetup();
}

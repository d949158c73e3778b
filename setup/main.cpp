// bh_setup: the setup editor of the door game Brimvale Hoard. Takes no arguments.
#include <cstdio>
#include <string>

#include "config/setup_loop.h"
#include "platform/console.h"
#include "services/text_screen.h"

int main() {
  platform::Console console;
  std::string error;
  if (!platform::OpenConsole(console, error)) {
    std::fprintf(stderr, "bh_setup: %s\n", error.c_str());
    return 1;
  }
  services::UseConsole(console);
  config::RunSetup();
}

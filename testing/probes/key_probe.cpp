// Shows the KeyCode of every key the system's back end reads, for the tests that drive the
// Windows console from outside (under wine, in a pseudo-terminal): row 1 reads
// "key <n>: <code>" after the n-th key. The program ends after the key q.
#include <cstdio>
#include <string>

#include "platform/windows/windows_console.h"
#include "services/text_screen.h"

int main() {
  platform::Console console;
  std::string error;
  if (!platform::OpenWindowsConsole(console, error)) {
    std::fprintf(stderr, "key_probe: %s\n", error.c_str());
    return 1;
  }
  services::TextScreen screen;
  screen.console = console;
  services::PutText(screen, "ready", 1, 1, 7);
  for (int n = 1;; ++n) {
    platform::KeyCode key = 0;
    if (services::ReadKey(screen, key)) break;
    std::string text = "key " + std::to_string(n) + ": " + std::to_string(key);
    text.resize(40, ' ');
    services::PutText(screen, text, 1, 1, 7);
    if (key == 'q') break;
  }
  services::GiveBack(screen);
  return 0;
}

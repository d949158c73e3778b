// config_save_probe FOLDER: loads BRIMVALE.CFG in FOLDER, changes setting 1 to "new value"
// and saves it, on the in-memory screen. The crash and full-disk tests run it under strace
// and in private mounts. Exit status: 0 saved; 3 the save ended the program (its line is on
// standard error); 2 bad use.
#include <unistd.h>

#include <cstdio>

#include "config/config_file.h"
#include "platform/memory_console.h"
#include "services/text_screen.h"

int main(int argc, char** argv) {
  if (argc != 2 || chdir(argv[1]) != 0) {
    std::fputs("usage: config_save_probe FOLDER\n", stderr);
    return 2;
  }
  platform::MemoryConsole memory;
  services::UseConsole(memory.Bind());
  config::DoorConfig& cfg = config::Config();
  config::LoadConfig(cfg);
  cfg[1] = "new value";
  try {
    config::SaveConfig(cfg);
  } catch (const platform::ProgramEnded& e) {
    std::fprintf(stderr, "%s\n", e.message.c_str());
    return 3;
  }
  return 0;
}

// config_save_probe FOLDER [--node-table]: loads BRIMVALE.CFG in FOLDER, changes setting 1
// to "new value" and saves it, on the in-memory screen; with --node-table it creates the
// default DOORINFO.DAT there instead. The crash and full-disk tests run it under strace and
// in private mounts, and after a run that was killed. Exit status: 0 saved; 3 the save
// stopped the run (its line is on standard error); 2 bad use.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "config/config_file.h"
#include "config/setup.h"
#include "nodes/node_table.h"
#include "platform/console/memory_console.h"

int main(int argc, char** argv) {
  const bool node_table = argc == 3 && std::strcmp(argv[2], "--node-table") == 0;
  if ((argc != 2 && !node_table) || chdir(argv[1]) != 0) {
    std::fputs("usage: config_save_probe FOLDER [--node-table]\n", stderr);
    return 2;
  }
  platform::MemoryConsole memory;
  config::Setup setup;
  setup.sv.screen.console = memory.Bind();
  services::MaybeStop stop;
  if (node_table) {
    stop = nodes::CreateNodeTable(setup.sv, "");
  } else {
    config::DoorConfig& cfg = setup.config;
    config::LoadConfig(setup.sv.files, cfg);
    cfg[1] = "new value";
    stop = config::SaveConfig(setup.sv, cfg);
  }
  services::WriteFileWarnings(setup.sv.files);
  if (stop) {
    std::fprintf(stderr, "%s\n", stop->message.c_str());
    return 3;
  }
  return 0;
}

// Fuzz target: BRIMVALE.CFG of any bytes. Loading gives fourteen settings that are lines
// (no line end inside, at most 80 characters, setting 4 Y or N); the editor saves them
// unless setting 7 would make an older file; and loading the saved file gives exactly the
// settings that were saved, so a second save writes the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "config/config_file.h"
#include "fuzz_folder.h"
#include "platform/console/memory_console.h"
#include "services/files.h"
#include "services/text_screen.h"

namespace {

std::string FileBytes() {
  std::ifstream in("BRIMVALE.CFG", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::EnterPrivateFolder("config_file_fuzz");
  platform::MemoryConsole console;
  services::Services sv;
  sv.screen.console = console.Bind();
  {
    std::ofstream out("BRIMVALE.CFG", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  config::DoorConfig cfg;
  std::string problem;
  Check(config::LoadConfig(sv.files, cfg, problem) && problem.empty());
  for (int n = 1; n <= 14; ++n) {
    Check(cfg[n].size() <= 80);
    Check(cfg[n].find_first_of("\r\n") == std::string::npos);
  }
  Check(cfg[4] == "Y" || cfg[4] == "N");
  if (config::SavesAsOlderLayout(cfg)) return 0;  // the editor goes to setting 7 instead

  config::DoorConfig saved = cfg;
  Check(!config::SaveConfig(sv, saved));
  const std::string first = FileBytes();
  config::DoorConfig again;
  Check(config::LoadConfig(sv.files, again, problem) && problem.empty());
  for (int n = 1; n <= 14; ++n) {
    const std::string want = n == 4 ? (saved[4] == "LOG" ? "Y" : "N") : saved[n];
    Check(again[n] == want);
    Check(n == 4 || saved[n] == config::StoredForm(cfg[n]));
  }
  Check(!config::SaveConfig(sv, again));
  Check(FileBytes() == first);
  return 0;
}

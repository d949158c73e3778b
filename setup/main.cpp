// bh_setup: the setup editor of the door game Brimvale Hoard. Without arguments it edits on
// the screen; --help and --version, and the commands for scripts (--export, --import, --set,
// --check), are looked at before it touches the terminal.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/manual_line.h"
#include "common/standard_streams.h"
#include "common/visible_text.h"
#include "config/setup_loop.h"
#ifdef _WIN32
#include "platform/windows/windows_console.h"
#else
#include "platform/terminal/terminal_console.h"
#endif
#include "services/screen_lib.h"
#if BRIMVALE_SCRIPT_COMMANDS
#include "script/command.h"
#endif

namespace {

constexpr const char* kUsage = "Usage: bh_setup [--help | --version]\n";

// Where the program draws: a terminal, or on Windows the console window it sets to 80x25.
#ifdef _WIN32
constexpr const char* kScreenNeeds = "Runs in a console window, which it sets to 80 columns and 25 rows.\n";
constexpr const char* kScreenName = "a console window";
#else
constexpr const char* kScreenNeeds = "Needs a terminal of at least 80 columns and 24 rows.\n";
constexpr const char* kScreenName = "a usable terminal";
#endif

std::string HelpText() {
  const std::string data = services::ScreenDataFolder();
  return "Usage: bh_setup\n"
         "The setup editor of the door game Brimvale Hoard. Start it in the game's folder:\n"
         "it edits the fourteen settings of BRIMVALE.CFG and the node table DOORINFO.DAT\n"
         "there. Its screens come from the game folder's own BRIMVALE.SLB or, when the\n"
         "folder has none, from the installed library\n"
         "  " +
         (data.empty() ? std::string("(none: this bh_setup was built without one)") : services::LibraryInFolder(data)) +
         "\n"
         "(the environment variable BRIMVALE_DATA_DIR names another folder for it).\n" +
         kScreenNeeds +
         "\n"
         "Keys: Enter, Down, Up move between the settings; Escape asks whether to save.\n"
         "Exit status: 0 (also after a failed save, reported on standard error); 1 when\n"
         "standard input and output are not " +
         kScreenName +
         "; 2 for a wrong argument.\n"
         "\n"
         "  bh_setup --help      show this help\n"
         "  bh_setup --version   show the version\n"
         "\n" +
#if BRIMVALE_SCRIPT_COMMANDS
         script::ScriptHelp() +
#else
         std::string("This Windows build has no commands for scripts (--export, --import, --set,\n"
                     "--check): use bh_setup on Linux for them (docs/windows.md).\n") +
#endif
         BRIMVALE_MANUAL_LINE("bh_setup");
}

// Standard output, checked: a help nobody can read is no success.
int Print(const std::string& text) {
  const bool written = std::fputs(text.c_str(), stdout) >= 0;
  return std::fflush(stdout) == 0 && written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  common::UseBinaryStandardStreams();
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return Print(HelpText());
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
    return Print("bh_setup (brimvale-tools) " BRIMVALE_VERSION "\n");
#if BRIMVALE_SCRIPT_COMMANDS
  if (script::IsScriptCommand(argc, argv)) return script::RunScriptCommand(argc, argv, BRIMVALE_VERSION);
#endif
  if (argc != 1) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  platform::Console console;
  std::string error;
#ifdef _WIN32
  const bool opened = platform::OpenWindowsConsole(console, error);
#else
  const bool opened = platform::OpenTerminal(console, error);
#endif
  if (!opened) {
    std::fprintf(stderr, "bh_setup: %s\n", common::VisibleText(error).c_str());
    return 1;
  }
  // The run's whole state: every part of the program works on this record.
  config::Setup setup;
  setup.sv.screen.console = console;
  const services::Stop stop = config::RunSetup(setup);
  services::GiveBack(setup.sv.screen);
  // The line carries names from the files (a folder from BRIMVALE.CFG): never control bytes.
  if (!stop.message.empty()) common::WriteErrorLine(common::VisibleText(stop.message));
  services::WriteFileWarnings(setup.sv.files);
  return stop.status;
}

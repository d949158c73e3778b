// trophix: enters a new monthly and all-time champion into the champion file of the
// Orvex Software door game whose folder it is started in.
#include "common/manual_line.h"
#include "driver.h"
#include "system_files.h"

namespace {

constexpr std::string_view kHelp =
    "Usage: trophix MONTHLY NAME, SCORE, ALL-TIME NAME, SCORE\n"
    "Enters a new monthly and all-time champion into the champion file (*.CHP) of the\n"
    "Orvex Software door game in the current folder; the old file is kept as *.OLD.\n"
    "\n"
    "  cd /bbs/doors/riddle && trophix Sam Spade, 1234.5, Ada Lovelace, 98765\n"
    "\n"
    "The arguments are joined with single blanks: quote the whole line to keep blanks\n"
    "as typed. A run stops with a message while the .OLD file of the last run exists.\n"
    "Exit status: 0 done, or refused with a message; 1 the update failed (nothing\n"
    "changed); 2 the messages could not be written.\n"
    "\n"
    "  trophix --help      show this help\n"
    "  trophix --version   show the version\n"
    "(only when that is the whole command line).\n"
    BRIMVALE_MANUAL_LINE("trophix");

constexpr std::string_view kVersion = "trophix (brimvale-tools) " BRIMVALE_VERSION "\n";

}  // namespace

int main(int argc, char** argv) {
  const std::string tail = MakeCommandTail(argc, argv);
  // Any other tail, "--help, 1, x, 2" included, is a champion line.
  if (tail == "--help" || tail == "--version") {
    Output out;
    PutText(out, tail == "--help" ? kHelp : kVersion);
    return FlushOutput(out) ? kExitOk : kExitOutputLost;
  }
  Output out;
  out.pending.reserve(4096);  // the whole run's lines fit: one allocation
  return RunTrophix(tail, system_files::OutputIsTerminal(), out);
}

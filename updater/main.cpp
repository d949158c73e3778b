// trophix: enters a new monthly and all-time champion into the champion file of the
// Orvex Software door game whose folder it is started in.
#include "common/manual_line.h"
#include "driver.h"
#include "platform/files/file_system.h"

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
    "Exit status: 0 updated; 1 the update failed (nothing changed); 2 updated, but\n"
    "the messages could not be written; 64 not \"name, score, name, score\"; 65 a\n"
    "score out of range; 66 no champion file of a listed game (none, or only a link);\n"
    "73 the .OLD file is still there; 75 another trophix is working in this folder.\n"
    "\n"
    "  trophix --help      show this help\n"
    "  trophix --version   show the version\n"
    "(only when that is the whole command line).\n"
    BRIMVALE_MANUAL_LINE("trophix");

constexpr std::string_view kVersion = "trophix (brimvale-tools) " BRIMVALE_VERSION "\n";

}  // namespace

int main(int argc, char** argv) {
  const std::string tail = updater::MakeCommandTail(argc, argv);
  // Any other tail, "--help, 1, x, 2" included, is a champion line.
  if (tail == "--help" || tail == "--version") {
    updater::Output out;
    updater::PutText(out, tail == "--help" ? kHelp : kVersion);
    return updater::FlushOutput(out) ? updater::kExitOk : updater::kExitOutputLost;
  }
  updater::Output out;
  out.pending.reserve(4096);  // the whole run's lines fit: one allocation
  return updater::RunTrophix(tail, platform::StandardOutputIsTerminal(), out);
}

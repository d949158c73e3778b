// trophix: enters a new monthly and all-time champion into the champion file of the
// Orvex Software door game whose folder it is started in.
#include "driver.h"
#include "system_files.h"

int main(int argc, char** argv) {
  Output out;
  out.pending.reserve(4096);  // the whole run's lines fit: one allocation
  return RunTrophix(MakeCommandTail(argc, argv), system_files::OutputIsTerminal(), out);
}

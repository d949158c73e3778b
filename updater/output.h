// Standard output of trophix: lines ended by CR LF, collected and written in few calls.
#pragma once

#include <string>
#include <string_view>

namespace updater {

struct Output {
  int fd = 1;
  std::string pending;
  bool failed = false;  // a write to fd failed; the run must not end with status 0
};

// PutText writes the program's own bytes as they are (the screen clearing sequence).
void PutText(Output& out, std::string_view text);
// A line of the program's messages: control bytes in it (from file names, scores, system
// texts) are shown as \xHH, never sent to the terminal; then CR LF.
void PutLine(Output& out, std::string_view text);
// Writes what is pending. False (and out.failed set) when the write failed.
bool FlushOutput(Output& out);

}  // namespace updater

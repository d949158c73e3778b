// Standard output of trophix: lines ended by CR LF, collected and written in few calls.
#pragma once

#include <string>
#include <string_view>

struct Output {
  int fd = 1;
  std::string pending;
  bool failed = false;  // a write to fd failed; the run must not end with status 0
};

void PutText(Output& out, std::string_view text);
void PutLine(Output& out, std::string_view text);
// Writes what is pending. False (and out.failed set) when the write failed.
bool FlushOutput(Output& out);

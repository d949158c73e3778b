#include "output.h"

#include "system_files.h"

#include "common/visible_text.h"

void PutText(Output& out, std::string_view text) { out.pending.append(text); }

void PutLine(Output& out, std::string_view text) {
  common::AppendVisibleText(out.pending, text);
  out.pending.append("\r\n");
}

bool FlushOutput(Output& out) {
  if (system_files::WriteStandard(out.fd, out.pending.data(), out.pending.size()) != 0) out.failed = true;
  out.pending.clear();
  return !out.failed;
}

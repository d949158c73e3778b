#include "output.h"

#include "platform/files/file_system.h"

#include "common/visible_text.h"

namespace updater {

void PutText(Output& out, std::string_view text) { out.pending.append(text); }

void PutLine(Output& out, std::string_view text) {
  common::AppendVisibleText(out.pending, text);
  out.pending.append("\r\n");
}

// A stream that takes no more, or none at all, is a failed write too.
bool FlushOutput(Output& out) {
  const platform::SysFile stream = platform::StandardFile(out.fd);
  if (!platform::IsOpen(stream) ||
      platform::WriteAll(stream, out.pending.data(), out.pending.size()).count != out.pending.size())
    out.failed = true;
  out.pending.clear();
  return !out.failed;
}

}  // namespace updater
